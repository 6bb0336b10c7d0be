#!/usr/bin/env bash
# Photographs the real program, as users get it, in a private Xvfb with openbox:
#   scripts/screenshots.sh BUILD_DIR OUT_DIR
# A store with a week of generated use ending now is made once; every picture then runs
# hourwright on a fresh copy of it with the settings given to `shoot` (preference keys
# written by hw_seed_store) and writes OUT_DIR/NAME.png of the monitor window.
# To add a picture, add a `shoot` line. Last come the Help menu's windows, from their own
# demo. Stops everything it started by PID.
set -euo pipefail

build="${1:?build directory}"
out="${2:?output directory}"
app="$build/app/hourwright"
seed="$build/bench/reports/hw_seed_store"
for tool in "$app" "$seed"; do [ -x "$tool" ] || { echo "missing $tool (build it first)" >&2; exit 1; }; done
mkdir -p "$out"

source "$(dirname "$0")/xsession.sh"
hw_xsession_start 1280x900

"$seed" "$work/seeded" --days 7 >/dev/null
# More than a year of rows as an older version leaves them (no summary tables): the
# window shows the long ranges as being prepared for the first half minute or so.
"$seed" "$work/older" --days 400 >/dev/null

# shoot NAME [--empty | --older] [KEY=INT ...]: runs the program with those preferences on a
# copy of the seeded store (with --empty: on no store, as at a first start; with --older: on
# the older store of more than a year, whose reports it starts preparing) and photographs its
# window. Useful keys: xbarStyle (0-4), monitorPanel (0-2), rangeXBar (row 0-18), appType
# (category row 0-7), monitorWidth, monitorHeight; the Columns... keys take 0 or 1.
shoot() {
  local name="$1"; shift
  local config="$work/config-$name"
  mkdir -p "$config"
  if [ "${1:-}" = "--empty" ]; then
    shift
  elif [ "${1:-}" = "--older" ]; then
    shift
    cp "$work/older/Hourwright Data" "$config/"
  else
    cp "$work/seeded/Hourwright Data" "$config/"
  fi
  local sets=(--set monitorLeft=20 --set monitorTop=20)
  local kv keys=""
  for kv in "$@"; do
    case "$kv" in
      Columns*|ShareWith*) sets+=(--set-bool "$kv") ;;
      Share*|Machine*) sets+=(--set-text "$kv") ;;
      never-record=*) sets+=(--never-record "${kv#never-record=}") ;;
      pause-minutes=*) sets+=(--pause-minutes "${kv#pause-minutes=}") ;;
      keys=*) keys="${kv#keys=}" ;;
      *) sets+=(--set "$kv") ;;
    esac
  done
  "$seed" "$config" --no-store "${sets[@]}"
  XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=xcb "$app" >"$work/$name.log" 2>&1 &
  local app_pid=$!
  pids+=($app_pid)
  local win
  win="$(timeout 30 xdotool search --sync --pid "$app_pid" --onlyvisible --name 'Hourwright Monitor' | head -1)"
  [ -n "$win" ] || { echo "no window for $name" >&2; cat "$work/$name.log" >&2; exit 1; }
  sleep "${shoot_wait:-1.2}"
  if [ -n "$keys" ]; then
    # Keys typed into the window first (a menu command that opens a dialog); the
    # picture is then of the window that came to the front.
    xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
    local k
    for k in $keys; do xdotool key --clearmodifiers "$k"; sleep 0.4; done
    sleep 1.2
    win="$(xdotool getactivewindow)"
  fi
  import -window "$win" "$out/$name.png"
  kill -TERM "$app_pid"; wait "$app_pid" 2>/dev/null || true
  unset 'pids[${#pids[@]}-1]'
  echo "$out/$name.png"
}

for style in 0 1 2 3 4; do
  shoot "applications-style-$style-minimum" xbarStyle=$style monitorWidth=474 monitorHeight=356 rangeXBar=3
done
shoot applications-large xbarStyle=0 monitorWidth=1100 monitorHeight=760 rangeXBar=4
shoot applications-hidden-columns xbarStyle=0 monitorWidth=600 monitorHeight=420 rangeXBar=3 ColumnsKeyboard=0 ColumnsOther=0
shoot timeline-view xbarStyle=0 monitorWidth=600 monitorHeight=420 monitorPanel=1 rangeXBar=3
shoot preferences-view xbarStyle=2 monitorWidth=600 monitorHeight=420 monitorPanel=2
for shot in today:0 this-week:2 this-month:4 this-year:6; do
  shoot "timeline-${shot%%:*}" xbarStyle=0 monitorPanel=1 rangeXBar=${shot##*:} monitorWidth=640 monitorHeight=440
done
shoot categories xbarStyle=0 monitorPanel=2 monitorWidth=640 monitorHeight=440

# The range and category buttons after a choice (Yesterday, Games), in every style: the
# icons show the choice, and the labels-only captions name it.
for style in 0 1 2 3 4; do
  shoot "chosen-yesterday-games-style-$style" xbarStyle=$style rangeXBar=1 appType=7 monitorWidth=560 monitorHeight=380
done
# Empty views say why: a first start, a category without applications, a past range.
shoot empty-first-start --empty xbarStyle=0 monitorWidth=474 monitorHeight=356
shoot empty-category xbarStyle=2 rangeXBar=1 appType=7 monitorWidth=474 monitorHeight=356
shoot empty-timeline xbarStyle=0 monitorPanel=1 rangeXBar=7 monitorWidth=600 monitorHeight=420
# The first start on an older store: this year waits for the preparation, with its figure.
shoot preparing-applications --older xbarStyle=0 rangeXBar=6 monitorWidth=600 monitorHeight=420
shoot preparing-timeline --older xbarStyle=0 monitorPanel=1 rangeXBar=6 monitorWidth=600 monitorHeight=420

# The privacy controls: a pause on the status line, the never-record list beside the
# categories, and the Forget dialog from the File menu.
shoot paused-status xbarStyle=0 monitorWidth=600 monitorHeight=420 rangeXBar=3 pause-minutes=75
shoot paused-until-resumed xbarStyle=2 monitorWidth=474 monitorHeight=356 rangeXBar=3 pause-minutes=0
shoot never-record-list xbarStyle=2 monitorPanel=2 monitorWidth=640 monitorHeight=440 \
  never-record=Thunderbird "never-record=Private Notes 'Diary'" never-record=Chromium
shoot forget-dialog xbarStyle=0 monitorWidth=640 monitorHeight=440 rangeXBar=2 "keys=alt+f f"
shoot forget-dialog-app xbarStyle=0 monitorWidth=640 monitorHeight=440 rangeXBar=2 "keys=Down Menu f"
# The filter field against the right edge of a wide window.
shoot wide-filter xbarStyle=0 monitorWidth=1240 monitorHeight=420

# On GNOME, whose shell tells the focused window only through Hourwright's extension: with
# no shell on a private session bus, the status line says why nothing is recorded.
dbus-daemon --session --address="unix:path=$work/gnome-bus" --nofork >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/gnome-bus" ] && break; sleep 0.1; done
XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME DBUS_SESSION_BUS_ADDRESS="unix:path=$work/gnome-bus" \
  shoot gnome-no-shell xbarStyle=0 monitorWidth=640 monitorHeight=420 rangeXBar=3
# Sharing with other machines: a second machine's snapshot in the shared folder (it files
# one application elsewhere), and a conflict copy the sync tool kept, which is not
# counted; All Machines in the report, the marked row in the categories list.
"$seed" "$work/laptop" --days 7 >/dev/null
mkdir -p "$work/shared"
sqlite3 "$work/laptop/Hourwright Data" "UPDATE apptypes SET type = 7 WHERE app = (SELECT app FROM apptypes ORDER BY app LIMIT 1)"
cp "$work/laptop/Hourwright Data" "$work/shared/laptop-0000000b.hourwright"
cp "$work/laptop/Hourwright Data" "$work/shared/laptop-0000000b.sync-conflict-20260101-120000-ABCDEFG.hourwright"
share=(ShareWithMyOtherMachines=1 "ShareFolder=$work/shared" MachineId=0000000a)
shoot_wait=3 shoot shared-all-machines xbarStyle=0 monitorWidth=640 monitorHeight=440 rangeXBar=3 "${share[@]}" 'MachineChoice=*'
shoot_wait=3 shoot shared-categories xbarStyle=0 monitorPanel=2 monitorWidth=640 monitorHeight=440 "${share[@]}"

# The Help menu's windows (feedback form, update offer, about window) from their demo.
"$(dirname "$0")/../tests/services/demo/screenshots.sh" "$build" "$out"
