#!/bin/sh
# The first start on an older store: runs the real program on one Xvfb with openbox,
# on a store of DAYS days of heavy use as an older version leaves it (no summary
# tables, no stamp index) and on the same store once prepared, and prints side by
# side, in one run:
#   - when the window is mapped (median of RUNS starts each, and the ratio),
#   - when the first heartbeat runs (median and slowest, on the older store),
#   - the longest wait of the event loop while the older store is prepared, and
#   - the heartbeats lost meanwhile (a gap of two seconds loses one).
# Every figure is taken from the program's own trace (HW_STARTUP_TRACE), in ms since
# its process began; the build run's trace stays in the store folder (last-build.trace).
#
#   bench/firststart/first_start.sh [BUILD_DIR=build] [DAYS=3653] [RUNS=3]
#
# Builds nothing: needs BUILD_DIR/app/hourwright and BUILD_DIR/bench/reports/hw_seed_store.
# The generated stores are kept in BUILD_DIR/bench-stores/firststart-DAYSd (a rerun
# reuses them); each run works on a fresh copy. Stops everything it started, by PID,
# and removes its temporary home.
set -eu

build=${1:-build}
days=${2:-3653}
runs=${3:-3}
app="$build/app/hourwright"
seed="$build/bench/reports/hw_seed_store"
for f in "$app" "$seed"; do
    [ -x "$f" ] || { echo "missing $f (build the targets hourwright and hw_seed_store)" >&2; exit 1; }
done
stores="$build/bench-stores/firststart-${days}d"
if [ ! -f "$stores/old/Hourwright Data" ]; then
    rm -rf "$stores"
    "$seed" "$stores/old" --days "$days"
fi
if [ ! -f "$stores/prepared/Hourwright Data" ]; then
    mkdir -p "$stores/prepared.tmp"
    cp "$stores/old/Hourwright Data" "$stores/prepared.tmp/"
    "$seed" "$stores/prepared.tmp" --prepare-only
    mv "$stores/prepared.tmp" "$stores/prepared"
fi

tmp=$(mktemp -d)
pids=""
cleanup() {
    for p in $pids; do kill -TERM "$p" 2>/dev/null || true; done
    sleep 1
    for p in $pids; do kill -KILL "$p" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
pids="$xvfb"
i=0
while [ ! -s "$tmp/display" ]; do
    i=$((i + 1)); [ $i -lt 300 ] || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
DISPLAY=":$(cat "$tmp/display")"
export DISPLAY XDG_SESSION_TYPE=x11 QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY || true
openbox --sm-disable >/dev/null 2>&1 &
pids="$! $pids"
sleep 1

# One start on a fresh copy of a store. $1 variant, $2 trace file, $3 "build" to let
# it run until the older store is prepared, else until three heartbeats have run.
run() {
    home="$tmp/home-$$-$(basename "$2")"
    rm -rf "$home"
    mkdir -p "$home/home" "$home/config" "$home/data" "$home/cache"
    cp "$stores/$1/Hourwright Data" "$home/config/"
    : >"$2"
    HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        HW_STARTUP_TRACE="$2" "$app" >"$2.log" 2>&1 &
    hw=$!
    limit=600 # tenths of a second
    [ "$3" = build ] && limit=18000
    i=0
    while :; do
        i=$((i + 1))
        if [ "$3" = build ]; then
            grep -q '^build-done' "$2" && break
        else
            [ "$(grep -c '^heartbeat' "$2")" -ge 3 ] && grep -q '^mapped' "$2" && break
        fi
        kill -0 "$hw" 2>/dev/null || { echo "the program ended early; see $2.log" >&2; cat "$2.log" >&2; exit 1; }
        [ $i -lt $limit ] || { echo "no end within $((limit / 10)) s ($1, $3)" >&2; break; }
        sleep 0.1
    done
    kill -TERM "$hw" 2>/dev/null || true
    wait "$hw" 2>/dev/null || true
    rm -rf "$home"
}

# ms since the process began of the first line of a kind.
since_start() {
    awk -v what="$2" '$1 == "start" { s = $3 } $1 == what && !done { printf "%.0f\n", $2 - s; done = 1 }' "$1"
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "nan" }'; }

for n in $(seq 1 "$runs"); do
    run old "$tmp/old-$n" short
    run prepared "$tmp/prepared-$n" short
done
run old "$tmp/build" build

for n in $(seq 1 "$runs"); do since_start "$tmp/old-$n" mapped; done >"$tmp/old.mapped"
for n in $(seq 1 "$runs"); do since_start "$tmp/prepared-$n" mapped; done >"$tmp/prepared.mapped"
for n in $(seq 1 "$runs"); do since_start "$tmp/old-$n" heartbeat; done >"$tmp/old.beat"
since_start "$tmp/build" mapped >>"$tmp/old.mapped"
since_start "$tmp/build" heartbeat >>"$tmp/old.beat"

old_mapped=$(median <"$tmp/old.mapped")
prepared_mapped=$(median <"$tmp/prepared.mapped")
beat=$(median <"$tmp/old.beat")
beat_max=$(sort -n "$tmp/old.beat" | tail -1)
cp "$tmp/build" "$stores/last-build.trace"
# While the older store is prepared: the longest wait once the window is there (its
# making is the same on both stores and told apart), and the heartbeats lost.
awk '
    $1 == "start" { s = $3 }
    $1 == "build-start" { on = 1; from = $2 }
    $1 == "mapped" { shown = $2 }
    $1 == "index-done" { index_ms = $2 - from }
    $1 == "build-done" { on = 0; total = $2 - from; ready = $3 }
    # A wait is told when it ends: one that began before the window was mapped held
    # the loop while the window was made and shown.
    on && $1 == "wait" && (!shown || $2 - $3 - 10 < shown) && $3 > making { making = $3 }
    on && $1 == "wait" && shown && $2 - $3 - 10 >= shown { if ($3 > longest) { longest = $3; at = $2 - s }; if ($3 > 50) over50++ }
    on && $1 == "heartbeat" { if (last) { gap = $2 - last; n = int(gap / 1000 + 0.5) - 1; if (n > 0) lost += n }; last = $2; beats++ }
    END {
        printf "build: stamp index after %.1f s, summary tables after %.1f s (%s); %d heartbeats meanwhile\n",
               index_ms / 1000, total / 1000, ready == 1 ? "ready" : "NOT READY", beats
        printf "making and showing the window held the loop %.0f ms\n", making
        printf "longest event-loop wait during the build, once the window was mapped: %.0f ms at %.1f s (target < 100 ms); %d waits over 50 ms\n", longest, at / 1000, over50
        printf "heartbeats lost during the build: %d (target 0)\n", lost
    }' "$tmp/build" >"$tmp/build.summary"

echo "first start on a store of $days days: $(sqlite3 "$stores/old/Hourwright Data" 'SELECT MAX(rowid) FROM processes' 2>/dev/null || echo '?') rows; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "window mapped, ms since start (median of $((runs + 1)) / $runs): older store $old_mapped ($(tr '\n' ' ' <"$tmp/old.mapped")), prepared store $prepared_mapped ($(tr '\n' ' ' <"$tmp/prepared.mapped"))"
awk -v a="$old_mapped" -v b="$prepared_mapped" 'BEGIN { printf "window-mapped ratio: %.2fx (target <= 1.5x)\n", a / b }'
echo "first heartbeat on the older store, ms since start: median $beat, slowest $beat_max (target <= 1500) ($(tr '\n' ' ' <"$tmp/old.beat"))"
cat "$tmp/build.summary"
