#!/usr/bin/env bash
# Installs the Debian packages one set-up needs, and only those that are missing:
#   setup-debian.sh run    building and running the program (the default)
#   setup-debian.sh test   that, plus what the tests use
#   setup-debian.sh bench  that, plus what the benchmarks use
#   setup-debian.sh fuzz   that, plus clang and libFuzzer for the fuzz build
# Works as root (CI) and as a user with sudo. When everything is there it only asks dpkg.
set -euo pipefail

purpose="${1:-run}"

run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev nlohmann-json3-dev libcli11-dev libsimdjson-dev
  libxcb1-dev libxcb-xtest0-dev
  help2man
  iputils-ping
)
# Widget tests run under a private X server with a tray host, a window manager and a panel.
display_packages=(
  xvfb xauth
  dbus-daemon trayer xdotool openbox lxqt-panel
)
test_packages=(
  libgtest-dev libgmock-dev
  "${display_packages[@]}"
  appstream desktop-file-utils
  locales
)
bench_packages=(
  libbenchmark-dev
  "${display_packages[@]}"
)
# The fuzz build's compiler and libFuzzer runtime, wanted by nothing else.
fuzz_packages=(clang libclang-rt-dev)

case "$purpose" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  bench) packages=("${run_packages[@]}" "${bench_packages[@]}") ;;
  fuzz) packages=("${run_packages[@]}" "${fuzz_packages[@]}") ;;
  *)
    echo "usage: $0 [run|test|bench|fuzz]" >&2
    exit 2
    ;;
esac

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
if [ "$purpose" = test ] && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "Generating the de_DE.UTF-8 locale for the tests"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "could not generate de_DE.UTF-8; its tests will be skipped"
fi
