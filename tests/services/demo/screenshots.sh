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

display=""
for n in $(seq 141 190); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }

pids=()
cleanup() {
  local pid
  for ((i=${#pids[@]}-1; i>=0; i--)); do
    pid="${pids[$i]}"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

home="$(mktemp -d)"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

Xvfb "$display" -screen 0 640x600x24 -noreset -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
xsetroot -solid '#3b4252'
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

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
rm -rf "$home"
