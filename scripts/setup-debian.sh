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
  dbus-daemon trayer xdotool lxqt-panel
  iputils-ping
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
