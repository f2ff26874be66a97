#!/usr/bin/env bash
# Retakes the README's pictures of the tray and the inspector. The end-to-end tests drive the real
# program on a private Xvfb: trayer, lxqt-panel, GNOME Shell, xfce4-panel and Plasma (each on a
# private bus) as the trays, a generated fifteen-minute journal in a temporary data folder,
# xdotool as the user, the screen grabbed with Qt. They leave their pictures in
# build/test/e2e-screens/; this copies the chosen ones to docs/.
# Needs the test build (make build-test) and its packages (scripts/setup-debian.sh test).
set -euo pipefail
cd "$(dirname "$0")/.."

bin=build/test/bin
screens=build/test/e2e-screens
hosts=(gnome_shell_e2e_tests xfce_e2e_tests plasma_e2e_tests)
for test in tray_e2e_tests inspector_e2e_tests "${hosts[@]}"; do
  if [ ! -x "$bin/$test" ]; then
    echo "screenshots: $bin/$test is missing; run make build-test first" >&2
    exit 1
  fi
done

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}"
rm -rf "$screens"
log=build/test/screenshots.log
desktops() {
  for host in "${hosts[@]}"; do "$bin/$host" || return 1; done
}
if ! { "$bin/tray_e2e_tests" --gtest_filter='LxqtPanelEndToEnd.*:XEmbedTrayEndToEnd.*' &&
  "$bin/inspector_e2e_tests" &&
  desktops; } >"$log" 2>&1; then
  tail -40 "$log"
  echo "screenshots: a test failed; docs/ is unchanged (log: $log)" >&2
  exit 1
fi

copy() {
  cp "$screens/$1" "docs/$2"
  echo "docs/$2"
}
mkdir -p docs/tray
copy desk-inspector-overview.png tray-and-inspector.png
for panel in lxqt-panel trayer gnome-shell xfce4-panel plasma; do
  for shade in light dark; do copy "$panel-$shade.png" "tray/$panel-$shade.png"; done
done
for view in overview cpu cpu-scrubbed network memory disk-space; do
  copy "popup-inspector-$view.png" "inspector-$view.png"
done
