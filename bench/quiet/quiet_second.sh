#!/bin/sh
# The cost of a quiet second: runs the real program and a bare Qt window (a
# one-second timer with one X round trip per tick, bench_bare_window) side by side on
# one Xvfb with openbox and an xterm in front (running cat, so typing does nothing
# there), and prints the processor share of each (time on a processor from
# /proc/PID/task/*/schedstat, and utime + stime in ticks, over wall time) and their
# ratio, and how often each one's threads were woken. Both run at the same time, so
# whatever load the machine has falls on both.
# The program's own window stays open behind the xterm.
#
#   bench/quiet/quiet_second.sh [DURATION_SECONDS=180] [BUILD_DIR=build] [RUNS=1] [typing]
#
# RUNS measurements of DURATION seconds each, one after the other in one session;
# with "typing" each run is measured twice, once with nobody at the machine and once
# while xdotool types into the xterm (about eight keys a second), and the table
# shows both side by side. Builds nothing: needs BUILD_DIR/app/hourwright and
# BUILD_DIR/bench/quiet/bench_bare_window. HW_APP: another build of the program to
# compare; HOURWRIGHT_HEARTBEAT=timer in the environment measures the heartbeat on the
# event loop's timer instead of its own thread. Stops everything it started, by PID,
# and removes its temporary home.
set -eu

duration=${1:-180}
build=${2:-build}
runs=${3:-1}
typing=${4:-}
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
xterm -e cat >/dev/null 2>&1 &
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
# --all: without it xdotool takes a window that meets either condition.
xdotool search --sync --all --pid "$xterm" --class '^XTerm$' windowactivate >/dev/null 2>&1 || true
sleep 2
for p in $hw $bw; do kill -0 "$p" 2>/dev/null || { echo "a program under test has ended" >&2; exit 1; }; done

ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# Nanoseconds on a processor, summed over the threads alive now: finer than ticks.
ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
# Wake-ups: the times a thread went to sleep and was woken, summed over the threads alive now.
wakes() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'; }
uptime_s() { cut -d' ' -f1 /proc/uptime; }
hz=$(getconf CLK_TCK)

# One measurement of $duration seconds; appends "mode hourwright% bare% ticksA ticksB" to the table.
measure() {
    for p in $hw $bw; do kill -0 "$p" 2>/dev/null || { echo "a program under test has ended" >&2; exit 1; }; done
    t0=$(uptime_s); a0=$(ticks "$hw"); b0=$(ticks "$bw"); an0=$(ns "$hw"); bn0=$(ns "$bw")
    aw0=$(wakes "$hw"); bw0=$(wakes "$bw")
    sleep "$duration"
    t1=$(uptime_s); a1=$(ticks "$hw"); b1=$(ticks "$bw"); an1=$(ns "$hw"); bn1=$(ns "$bw")
    aw1=$(wakes "$hw"); bw1=$(wakes "$bw")
    awk -v m="$1" -v t0="$t0" -v t1="$t1" -v an0="$an0" -v an1="$an1" -v bn0="$bn0" -v bn1="$bn1" \
        -v a="$((a1 - a0))" -v b="$((b1 - b0))" -v aw="$((aw1 - aw0))" -v bw="$((bw1 - bw0))" 'BEGIN {
        wall = t1 - t0
        printf "%s %.4f %.4f %d %d %.1f %.2f %.2f\n", m, (an1 - an0) / 1e9 / wall * 100, (bn1 - bn0) / 1e9 / wall * 100, a, b, wall,
            aw / wall, bw / wall
    }' >>"$tmp/table"
    tail -n 1 "$tmp/table" | awk '{ printf "  %-7s hourwright %.4f %%  bare window %.4f %%  ratio %s  (ticks %d / %d over %.0f s; wake-ups a second %.2f / %.2f)\n",
        $1, $2, $3, ($3 > 0 ? sprintf("%.2f", $2 / $3) : "-"), $4, $5, $6, $7, $8 }'
}

# Keys into the xterm (cat reads them), about eight a second, from one xdotool.
start_typing() {
    text=$(awk 'BEGIN { for (i = 0; i < 4000; i++) printf "the quiet second "; }')
    xdotool type --delay 120 "$text" >/dev/null 2>&1 &
    typist=$!
    pids="$typist $pids"
    sleep 2
}
stop_typing() { kill -TERM "$typist" 2>/dev/null || true; sleep 2; }

echo "quiet second: $runs run(s) of $duration s${typing:+, idle and typing}, $(nproc) cores, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
: >"$tmp/table"
r=0
while [ $r -lt "$runs" ]; do
    r=$((r + 1))
    echo "run $r"
    measure idle
    if [ -n "$typing" ]; then
        start_typing
        measure typing
        stop_typing
    fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg); one tick over $duration s is $(awk -v d="$duration" -v hz="$hz" 'BEGIN{printf "%.4f", 100/hz/d}') %"
# Medians of the ratios, side by side.
for m in idle typing; do
    grep "^$m " "$tmp/table" | awk '$3 > 0 { print $2 / $3 }' | sort -n | awk -v m="$m" \
        -v target="$( [ "$m" = idle ] && echo 1.0 || echo 1.2 )" '{ v[NR] = $1 } END {
        if (NR == 0) exit
        med = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        line = ""
        for (i = 1; i <= NR; i++) line = line sprintf(" %.2f", v[i])
        printf "%-7s ratio hourwright / bare window: median %.2f of%s   (target: at most %s)\n", m, med, line, target
    }'
done
