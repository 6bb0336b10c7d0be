#!/usr/bin/env bash
# Screenshots of the demo toolbar in each of the five styles, taken in a private Xvfb
# with a light window manager:
#   tests/toolbar/demo/screenshots.sh BUILD_DIR OUT_DIR
# Writes OUT_DIR/toolbar-style-N.png (the demo window at 560 pixels, cropped from the root
# window), toolbar-narrow-style-N.png at the monitor window's minimum width of 474, and
# toolbar-resized.png after widening a running window to 700, which the toolbar must follow,
# toolbar-timeline-view.png and toolbar-prefs-view.png with the selectors disabled, and
# toolbar-range-menu.png with the range button's rows popped up.
# Stops everything it started by PID.
set -euo pipefail

build="${1:?build directory}"
out="${2:?output directory}"
demo="$build/tests/toolbar/hw_toolbar_demo"
mkdir -p "$out"

source "$(dirname "$0")/../../../scripts/xsession.sh"
hw_xsession_start 800x480

# shoot NAME STYLE WIDTH [WIDER|click:X,Y] [VIEW]: starts the demo, optionally widens it or
# clicks into it, takes one picture.
shoot() {
  local name="$1" style="$2" width="$3" wider="${4:-}" view="${5:-0}" click=""
  case "$wider" in click:*) click="${wider#click:}"; wider="" ;; esac
  QT_QPA_PLATFORM=xcb "$demo" --xbar-style "$style" --width "$width" --view "$view" >/dev/null 2>&1 &
  local demo_pid=$!
  pids+=($demo_pid)
  local win
  win="$(xdotool search --sync --pid "$demo_pid" --onlyvisible --name 'Hourwright Toolbar Demo' | head -1)"
  xdotool windowmove "$win" 40 40
  if [ -n "$wider" ]; then
    sleep 0.5
    xdotool windowsize "$win" "$wider" 356
    width="$wider"
  fi
  if [ -n "$click" ]; then
    sleep 0.5
    xdotool mousemove --window "$win" "${click%,*}" "${click#*,}" click 1
  fi
  sleep 0.8
  import -window root -crop "$((width + 20))x420+30+10" +repage "$out/$name.png"
  kill "$demo_pid"; wait "$demo_pid" 2>/dev/null || true
  unset 'pids[${#pids[@]}-1]'
  echo "$out/$name.png"
}

for style in 0 1 2 3 4; do
  shoot "toolbar-style-$style" "$style" 560
  shoot "toolbar-narrow-style-$style" "$style" 474
done
shoot toolbar-resized 0 474 700
shoot toolbar-timeline-view 2 560 "" 1
shoot toolbar-prefs-view 0 560 "" 2
shoot toolbar-range-menu 0 560 click:262,20
