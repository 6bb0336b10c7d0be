#!/bin/bash
# Installs the build under a temporary prefix, builds the Debian package from the
# same rules, and checks what both hold; then runs the executable taken out of the
# package. Usage: package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected=(
  usr/bin/hourwright
  usr/share/applications/hourwright.desktop
  usr/share/icons/hicolor/scalable/apps/hourwright.svg
  usr/share/metainfo/com.brackenholt.Hourwright.metainfo.xml
)
# The help document is built by its own target; where the build made it, it ships.
pdf=no
if [ -f "$build/app/hourwright.pdf" ]; then
  expected+=(usr/share/hourwright/hourwright.pdf)
  pdf=yes
fi

echo "== cmake --install"
cmake --install "$build" --prefix "$tmp/prefix/usr" >/dev/null
for f in "${expected[@]}"; do
  [ -f "$tmp/prefix/$f" ] || fail "cmake --install did not put $f"
done

echo "== cpack -G DEB"
(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) \
  || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
debs=("$tmp"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb="${debs[0]}"
echo "   $(basename "$deb"), $(stat -c %s "$deb") bytes"

listing="$(dpkg-deb -c "$deb")"
for f in "${expected[@]}"; do
  grep -q " \./$f\$" <<<"$listing" || fail "the package lacks /$f"
done
dpkg-deb -f "$deb" Package | grep -qx hourwright || fail "package name"

# Every library the executable is linked with, and the toolkit plugins it loads,
# comes from a package named in Depends.
depends="$(dpkg-deb -f "$deb" Depends | tr -d ' ' | tr ',' '\n' | sed 's/(.*//')"
owner() {
  local p="$1" alt
  dpkg -S "$p" 2>/dev/null && return
  case "$p" in /usr/*) alt="${p#/usr}" ;; *) alt="/usr$p" ;; esac
  dpkg -S "$alt" 2>/dev/null && return
  dpkg -S "$(readlink -f "$p")" 2>/dev/null
}
needed=()
while read -r lib; do
  path="$(ldd "$build/app/hourwright" | awk -v l="$lib" '$1 == l { print $3 }')"
  [ -n "$path" ] || fail "ldd cannot resolve $lib"
  needed+=("$path")
done < <(objdump -p "$build/app/hourwright" | awk '/NEEDED/ { print $2 }')
qtplugins="$(dirname "$(ldd "$build/app/hourwright" | awk '$1 ~ /libQt6Core/ { print $3 }')")/qt6/plugins"
needed+=("$qtplugins/platforms/libqxcb.so" "$qtplugins/iconengines/libqsvgicon.so")
for path in "${needed[@]}"; do
  pkg="$(owner "$path" | head -n1 | cut -d: -f1)"
  [ -n "$pkg" ] || fail "no Debian package owns $path"
  grep -qx "$pkg" <<<"$depends" || fail "$path comes from $pkg, which Depends does not name"
done
echo "   Depends covers ${#needed[@]} libraries and plugins"

echo "== the packaged executable"
dpkg-deb -x "$deb" "$tmp/root"
exe="$tmp/root/usr/bin/hourwright"
# Without a display: the version needs none.
out="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$exe" --version)" || fail "--version failed"
want="$("$build/app/hourwright" --version)"
[ "$out" = "$want" ] || fail "packaged --version says '$out', the build says '$want'"
grep -Eq '^Hourwright [0-9]+\.[0-9]+' <<<"$out" || fail "version text '$out'"
echo "   $out"
env -u DISPLAY "$exe" --help | grep -q -- '--version' || fail "--help does not list --version"
if [ "$pdf" = yes ]; then
  [ -f "$(dirname "$exe")/../share/hourwright/hourwright.pdf" ] || fail "help PDF not at ../share/hourwright/ from the executable"
  echo "   help PDF at ../share/hourwright/hourwright.pdf"
else
  echo "   no help PDF in this build: its place was not checked"
fi

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$tmp/root/usr/share/applications/hourwright.desktop" || fail "launcher invalid"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$tmp/root/usr/share/metainfo/com.brackenholt.Hourwright.metainfo.xml" >/dev/null \
    || fail "metainfo invalid"
fi
echo "PASS"
