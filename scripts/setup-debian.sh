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
  qt6-base-dev nlohmann-json3-dev libcli11-dev libsimdjson-dev libzstd-dev
  libxcb1-dev libxcb-xtest0-dev
  help2man file
  iputils-ping
)
# Widget tests run under a private X server with a tray host, a window manager and a panel.
display_packages=(
  xvfb xauth
  dbus-daemon trayer xdotool x11-utils openbox lxqt-panel
)
# The desktops the end-to-end tests start for real: GNOME Shell with the AppIndicator extension,
# KDE Plasma with and without its settings portal, XFCE's panel with its settings daemon. Large
# (GNOME and Plasma most of all): test set-up only, never recommends.
desktop_packages=(
  gnome-shell gnome-shell-extension-appindicator
  plasma-workspace plasma-desktop xdg-desktop-portal-kde
  xfce4-panel xfwm4 xfce4-settings xfconf gnome-themes-extra
)
test_packages=(
  libgtest-dev libgmock-dev
  "${display_packages[@]}"
  "${desktop_packages[@]}"
  # The screen-reader tests run at-spi2-core's accessibility bus and registry; its launcher keeps
  # the screen-reader switch under the desktop schemas.
  at-spi2-core gsettings-desktop-schemas
  appstream desktop-file-utils
  locales
  prometheus
  zstd jq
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
  # The tests run prometheus themselves, on loopback only; the packaged service would listen on
  # every address, so no service may start while installing.
  held=""
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
    $sudo chmod 755 /usr/sbin/policy-rc.d
    held=yes
  fi
  $sudo apt-get update
  status=0
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}" || status=$?
  if [ -n "$held" ]; then $sudo rm -f /usr/sbin/policy-rc.d; fi
  [ "$status" -eq 0 ] || exit "$status"
fi
# Nor may it start at the next boot.
if [ -d /run/systemd/system ] && systemctl is-enabled --quiet prometheus.service 2>/dev/null; then
  $sudo systemctl disable --now prometheus.service
fi

# The number formatting tests also run under a locale whose decimal separator is a comma.
if [ "$purpose" = test ] && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "Generating the de_DE.UTF-8 locale for the tests"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "could not generate de_DE.UTF-8; its tests will be skipped"
fi
