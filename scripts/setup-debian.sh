#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing.
# Works as root (CI) and as a user with sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev nlohmann-json3-dev libcli11-dev
  libxcb1-dev libxcb-xtest0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  dbus-daemon trayer xdotool openbox lxqt-panel
  iputils-ping
  locales
)
# `setup-debian.sh fuzz`: the fuzz build's compiler and libFuzzer runtime, wanted by nothing else.
if [ "${1:-}" = fuzz ]; then packages=(clang libclang-rt-dev); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The number formatting tests also run under a locale whose decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "Generating the de_DE.UTF-8 locale for the tests"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "could not generate de_DE.UTF-8; its tests will be skipped"
fi
