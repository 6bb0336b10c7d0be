# Sourced by the screenshot scripts: a private X session to photograph windows in.
#   hw_xsession_start WIDTHxHEIGHT
# starts Xvfb on a free display with openbox and a plain background, and points HOME,
# XDG_CONFIG_HOME and XDG_RUNTIME_DIR into a temporary folder ($work), so nothing of the
# user's is read or written (and Qt finds its private runtime folder). What the caller starts goes into `pids`; on exit everything
# is stopped by PID, newest first, and $work is removed.

pids=()
work=""

hw_xsession_cleanup() {
  local i pid
  for ((i=${#pids[@]}-1; i>=0; i--)); do
    pid="${pids[$i]}"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [ -z "$work" ] || rm -rf "$work"
}

hw_xsession_start() {
  local geometry="$1" display="" n
  for n in $(seq 91 190); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "no free X display" >&2; exit 1; }

  work="$(mktemp -d)"
  trap hw_xsession_cleanup EXIT
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

  Xvfb "$display" -screen 0 "${geometry}x24" -noreset -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY="$display"
  for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
  xsetroot -solid '#3b4252'
  openbox >/dev/null 2>&1 &
  pids+=($!)
  # Windows mapped before the window manager runs get no frame and no focus.
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}
