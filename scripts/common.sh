# Shared by scripts/start and scripts/test: install what is missing, then build.
# Sourced, not run.

HW_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
HW_BUILD="${HW_BUILD:-$HW_ROOT/build}"

# Every Debian package the build, the program and the tests need.
HW_PACKAGES=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libsqlite3-dev sqlite3
  libx11-dev libxss-dev libxres-dev libxi-dev libxext-dev
  libxcb1-dev libxcb-screensaver0-dev libxcb-res0-dev libxcb-xinput-dev
  googletest libgtest-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils x11-xserver-utils xdotool openbox xterm imagemagick
  procps tzdata syncthing
  libqt6svg6 qt6-wayland desktop-file-utils appstream lintian man-db trayer
  libwayland-dev wayland-protocols plasma-wayland-protocols sway wtype foot
  kwin-wayland dbus xwayland
  gnome-shell dconf-gsettings-backend nodejs
)

hw_log() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }

# Another package manager at work (a background upgrade, an install in another
# terminal) holds dpkg's and apt's locks for minutes: wait for it, saying so, rather
# than fail at once with "Could not get lock".
HW_LOCK_WAIT_SECONDS="${HW_LOCK_WAIT_SECONDS:-900}"
HW_PACKAGE_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# Prints "PID (name) on FILE" for a process holding a lock on one of the given files (the kernel's
# /proc/locks, readable without privileges); nothing when none is held.
hw_lock_holder() {
  local f inode pid
  for f in "$@"; do
    [ -e "$f" ] || continue
    inode="$(stat -L -c %i "$f")" || continue
    # "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; waiters ("->") are not holders.
    pid="$(awk -v ino="$inode" '$2 != "->" { n = split($6, d, ":"); if (d[n] == ino) { print $5; exit } }' /proc/locks 2>/dev/null)"
    if [ -n "$pid" ]; then
      printf '%s (%s) on %s\n' "$pid" "$(cat "/proc/$pid/comm" 2>/dev/null || echo '?')" "$f"
      return 0
    fi
  done
  return 0
}

# Waits up to HW_LOCK_WAIT_SECONDS while a package lock is held; false when it never frees.
hw_wait_for_package_locks() {
  local holder waited=0
  [ $# -gt 0 ] || set -- "${HW_PACKAGE_LOCKS[@]}"
  holder="$(hw_lock_holder "$@")"
  [ -z "$holder" ] && return 0
  hw_log "Another package manager is at work (process $holder): waiting up to ${HW_LOCK_WAIT_SECONDS} s for it to finish"
  while [ -n "$holder" ]; do
    if [ "$waited" -ge "$HW_LOCK_WAIT_SECONDS" ]; then
      hw_log "Gave up after ${waited} s: process $holder still holds the lock. Run this again once it has finished."
      return 1
    fi
    sleep 2
    waited=$((waited + 2))
    holder="$(hw_lock_holder "$@")"
  done
  hw_log "The package manager has finished after ${waited} s; going on"
}

hw_install_deps() {
  local missing=()
  local p
  for p in "${HW_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  hw_log "Installing Debian packages: ${missing[*]}"
  # A lock taken between the look and apt-get's own start is waited for by apt-get.
  local wait=(-o "DPkg::Lock::Timeout=$HW_LOCK_WAIT_SECONDS")
  hw_wait_for_package_locks || return 1
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" update -qq
  hw_wait_for_package_locks || return 1
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

hw_build() {
  hw_log "Building in $HW_BUILD"
  cmake -S "$HW_ROOT" -B "$HW_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$HW_BUILD" -j "$(nproc)"
}
