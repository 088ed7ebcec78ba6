#!/usr/bin/env bash
# Takes the README's picture of the window: Darudu with the example scene on a virtual X
# server, saved as docs/screenshot.png. Settings and desktop registration of this run go to
# a temporary folder, so the user's own are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" DARUDU_GRAB="$PWD/docs/screenshot.png" \
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/Darudu" examples/cube.mqo
echo "wrote docs/screenshot.png"
