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
  procps tzdata
  libqt6svg6 qt6-wayland desktop-file-utils appstream lintian man-db trayer
  libwayland-dev wayland-protocols plasma-wayland-protocols sway wtype foot
  kwin-wayland dbus xwayland
)

hw_log() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }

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
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

hw_build() {
  hw_log "Building in $HW_BUILD"
  cmake -S "$HW_ROOT" -B "$HW_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$HW_BUILD" -j "$(nproc)"
}
