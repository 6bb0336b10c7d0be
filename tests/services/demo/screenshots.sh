#!/usr/bin/env bash
# Screenshots of the vendor services under a private Xvfb with a light window manager:
#   tests/services/demo/screenshots.sh BUILD_DIR OUT_DIR
# Writes OUT_DIR/services-feedback.png (the form filled in), services-feedback-error.png
# (after a submission that could not connect), services-offer.png (an update offer) and
# services-about.png (the about window). Stops everything it started by PID.
set -euo pipefail

build="${1:?build directory}"
out="${2:?output directory}"
demo="$build/tests/services/hw_services_demo"
mkdir -p "$out"

source "$(dirname "$0")/../../../scripts/xsession.sh"
hw_xsession_start 640x600

# shoot NAME WINDOW-NAME CROP ARGS...: starts the demo, waits for its window, takes one picture.
shoot() {
  local name="$1" title="$2" crop="$3"
  shift 3
  QT_QPA_PLATFORM=xcb "$demo" "$@" >/dev/null 2>&1 &
  local demo_pid=$!
  pids+=($demo_pid)
  xdotool search --sync --pid "$demo_pid" --onlyvisible --name "$title" >/dev/null
  sleep 1.2
  import -window root -crop "$crop" +repage "$out/$name.png"
  kill "$demo_pid"; wait "$demo_pid" 2>/dev/null || true
  unset 'pids[${#pids[@]}-1]'
  echo "$out/$name.png"
}

shoot services-feedback 'Feedback' 580x580+20+0 feedback
shoot services-feedback-error 'Feedback' 580x580+20+0 feedback submit
shoot services-offer 'Hourwright' 640x600+0+0 offer
shoot services-about 'About Hourwright' 440x340+60+40 about
