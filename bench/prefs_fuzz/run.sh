#!/usr/bin/env bash
# Fuzzes the preference decoder with libFuzzer for a bounded time, in a clang
# build of its own beside the normal one, and prints libFuzzer's final numbers.
#   bench/prefs_fuzz/run.sh [seconds]      (default 60)
# A crashing input is kept as $HW_FUZZ_BUILD/prefs_fuzz-crash-*; replay it in any
# build with prefs_fuzz_replay FILE.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-60}"
build="${HW_FUZZ_BUILD:-$root/build-fuzz}"

cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHW_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target prefs_fuzz -j2 >/dev/null

corpus="$(mktemp -d)"
log="$build/prefs_fuzz.log"
trap 'rm -rf "$corpus"' EXIT
rc=0
"$build/bench/prefs_fuzz/prefs_fuzz" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/prefs_fuzz-" \
  "$corpus" "$here/seeds" >"$log" 2>&1 || rc=$?
if [ "$rc" -ne 0 ]; then
  tail -n 40 "$log"
  echo "prefs_fuzz failed ($rc); the input is kept beside $log" >&2
  exit "$rc"
fi
grep -E '^(stat::|INFO: seed corpus|Done )' "$log"
echo "corpus grown to $(ls "$corpus" | wc -l) inputs in ${seconds}s"
