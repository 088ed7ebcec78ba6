#!/usr/bin/env bash
# Takes the README's pictures on a virtual X server: the window with the example scene
# (docs/screenshot.png) and the walkthrough (docs/walkthrough/*.png), which drives the real
# main window through import, pose, key, play, save and export. Settings and the desktop
# registration of these runs go to a temporary folder, so the user's own are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
DARUDU_GRAB="$PWD/docs/screenshot.png" \
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/Darudu" examples/arm.mqo
echo "wrote docs/screenshot.png"
xvfb-run -a -s "-screen 0 1280x800x24" "$build/darudu_walkthrough" docs/walkthrough examples/arm.mqo
