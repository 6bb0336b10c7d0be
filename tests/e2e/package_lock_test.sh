#!/usr/bin/env bash
# scripts/common.sh waits while another package manager holds dpkg's lock, says that
# it waits, and then installs with apt-get's own lock timeout; it gives up with a
# message, not at once, when the lock is never freed. apt-get, dpkg-query and sudo
# are stand-ins on PATH; the lock is a POSIX lock on a file of the test's own.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
holder=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

case "$(uname -m)" in
  x86_64 | aarch64) ;;
  *) echo "skipped: the lock is packed for a 64-bit struct flock"; exit 0 ;;
esac

mkdir "$work/bin"
# Every package is missing; apt-get notes its arguments.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/bin/apt-get" <<STUB
#!/bin/sh
echo "\$*" >>"$work/apt-calls"
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
chmod +x "$work/bin/"*
touch "$work/lock-frontend"

# Holds a write lock as dpkg does (fcntl), for the given seconds.
hold_lock() {
  perl -e 'use Fcntl; open(my $f, "+<", $ARGV[0]) or die; my $l = pack("s s x4 q q i x4", F_WRLCK, 0, 0, 0, 0);
           fcntl($f, F_SETLK, $l) or die "lock: $!"; print "held\n"; $| = 1; sleep $ARGV[1];' "$work/lock-frontend" "$1" \
    >"$work/held" &
  holder=$!
  for _ in $(seq 100); do grep -q held "$work/held" 2>/dev/null && return 0; sleep 0.1; done
  fail "the test could not take the lock"
}

run_install() {
  PATH="$work/bin:$PATH" HW_PACKAGE_LOCKS_OVERRIDE="$work/lock-frontend" bash -c '
    set -euo pipefail
    source "$1/scripts/common.sh"
    HW_PACKAGE_LOCKS=("$HW_PACKAGE_LOCKS_OVERRIDE")
    hw_install_deps' _ "$root"
}

# The lock is freed after 3 s: the install waits, says so, and then runs.
hold_lock 3
start=$(date +%s)
out="$(HW_LOCK_WAIT_SECONDS=60 run_install 2>&1)" || fail "the install failed while waiting: $out"
took=$(( $(date +%s) - start ))
wait "$holder" 2>/dev/null || true
holder=
grep -q "Another package manager is at work (process [0-9]* (perl)" <<<"$out" || fail "it did not say that it waits: $out"
[ "$took" -ge 2 ] || fail "it went on after ${took} s, while the lock was held: $out"
grep -q -- "-o DPkg::Lock::Timeout=60 install" "$work/apt-calls" || fail "apt-get install without its lock timeout: $(cat "$work/apt-calls")"
grep -q -- "-o DPkg::Lock::Timeout=60 update" "$work/apt-calls" || fail "apt-get update without its lock timeout: $(cat "$work/apt-calls")"

# A lock that is never freed within the time: a clear message and a failure, no install.
rm -f "$work/apt-calls"
hold_lock 30
if out="$(HW_LOCK_WAIT_SECONDS=2 run_install 2>&1)"; then fail "the install went on under a held lock: $out"; fi
grep -q "Gave up after" <<<"$out" || fail "no message when giving up: $out"
[ ! -e "$work/apt-calls" ] || fail "apt-get ran under a held lock: $(cat "$work/apt-calls")"
echo "ok"
