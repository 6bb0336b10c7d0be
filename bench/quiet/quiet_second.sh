#!/bin/sh
# The cost of a quiet second: runs the real program and a bare Qt window (a
# one-second timer with one X round trip per tick, bench_bare_window) side by side on
# one Xvfb with openbox and an idle xterm in front, for DURATION seconds, and prints
# the processor share of each (utime + stime from /proc/PID/stat over wall time) and
# their ratio. Nobody types; the program's own window stays open behind the xterm.
#
#   bench/quiet/quiet_second.sh [DURATION_SECONDS=180] [BUILD_DIR=build]
#
# Builds nothing: needs BUILD_DIR/app/hourwright and BUILD_DIR/bench/quiet/bench_bare_window.
# Stops everything it started, by PID, and removes its temporary home.
set -eu

duration=${1:-180}
build=${2:-build}
app=${HW_APP:-$build/app/hourwright} # HW_APP: another build of the program to compare
bare="$build/bench/quiet/bench_bare_window"
for f in "$app" "$bare"; do
    [ -x "$f" ] || { echo "missing $f (build the targets hourwright and bench_bare_window)" >&2; exit 1; }
done

tmp=$(mktemp -d)
pids=""
cleanup() {
    # Clients first, the server last.
    for p in $pids; do kill -TERM "$p" 2>/dev/null || true; done
    sleep 1
    for p in $pids; do kill -KILL "$p" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
i=0
while [ ! -s "$tmp/display" ]; do
    i=$((i + 1)); [ $i -lt 300 ] || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
DISPLAY=":$(cat "$tmp/display")"
export DISPLAY XDG_SESSION_TYPE=x11 QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY || true

openbox --sm-disable >/dev/null 2>&1 &
pids="$! $xvfb"
sleep 1
xterm >/dev/null 2>&1 &
xterm=$!
pids="$xterm $pids"

mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/cache"
HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" \
    "$app" >"$tmp/app.log" 2>&1 &
hw=$!
"$bare" >"$tmp/bare.log" 2>&1 &
bw=$!
pids="$hw $bw $pids"

# Let both settle (fonts, first reports, first segment), then put the xterm in front.
sleep 15
xdotool search --sync --pid "$xterm" --class '^XTerm$' windowactivate >/dev/null 2>&1 || true
sleep 2
for p in $hw $bw; do kill -0 "$p" 2>/dev/null || { echo "a program under test has ended" >&2; exit 1; }; done

ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# Nanoseconds on a processor, summed over the threads alive now: finer than ticks.
ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
uptime_s() { cut -d' ' -f1 /proc/uptime; }

t0=$(uptime_s); a0=$(ticks "$hw"); b0=$(ticks "$bw"); an0=$(ns "$hw"); bn0=$(ns "$bw")
sleep "$duration"
t1=$(uptime_s); a1=$(ticks "$hw"); b1=$(ticks "$bw"); an1=$(ns "$hw"); bn1=$(ns "$bw")

hz=$(getconf CLK_TCK)
awk -v t0="$t0" -v t1="$t1" -v a0="$a0" -v a1="$a1" -v b0="$b0" -v b1="$b1" -v hz="$hz" \
    -v an0="$an0" -v an1="$an1" -v bn0="$bn0" -v bn1="$bn1" \
    -v load="$(cut -d' ' -f1-3 /proc/loadavg)" -v cores="$(nproc)" 'BEGIN {
    wall = t1 - t0
    a = (a1 - a0) / hz / wall * 100
    b = (b1 - b0) / hz / wall * 100
    printf "wall time %.1f s on %d cores, load average before/after: %s\n", wall, cores, load
    printf "hourwright (idle, xterm in front) %.4f %% of one core (%d ticks)\n", a, a1 - a0
    printf "bare Qt window, 1 s timer + 1 X round trip %.4f %% of one core (%d ticks)\n", b, b1 - b0
    if (b > 0) printf "ratio hourwright / bare window = %.2f   (target: at most 1.5)\n", a / b
    else print "ratio: the bare window used no measurable time; run longer"
    an = (an1 - an0) / 1e9 / wall * 100
    bn = (bn1 - bn0) / 1e9 / wall * 100
    printf "by schedstat (ns, threads alive at both ends): hourwright %.4f %%, bare window %.4f %%", an, bn
    if (bn > 0) printf ", ratio %.2f", an / bn
    printf "\n"
}'
echo "(ticks are 1/$hz s: over $duration s one tick is $(awk -v d="$duration" -v hz="$hz" 'BEGIN{printf "%.4f", 100/hz/d}') %)"
