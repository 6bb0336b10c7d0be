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
  usr/share/man/man1/hourwright.1.gz
  usr/share/doc/hourwright/copyright
  usr/share/doc/hourwright/changelog.gz
  usr/share/gnome-shell/extensions/hourwright-focus@brackenholt.com/metadata.json
  usr/share/gnome-shell/extensions/hourwright-focus@brackenholt.com/extension.js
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
  # The dynamic loader has no "=>": ldd names it by its full path.
  path="$(ldd "$build/app/hourwright" | awk -v l="$lib" '$1 == l && $2 == "=>" { print $3 } $1 ~ ("/" l "$") { print $1 }')"
  [ -n "$path" ] || fail "ldd cannot resolve $lib"
  needed+=("$path")
done < <(objdump -p "$build/app/hourwright" | awk '/NEEDED/ { print $2 }')
qtplugins="$(dirname "$(ldd "$build/app/hourwright" | awk '$1 ~ /libQt6Core/ { print $3 }')")/qt6/plugins"
needed+=("$qtplugins/platforms/libqxcb.so" "$qtplugins/platforms/libqwayland-generic.so"
         "$qtplugins/iconengines/libqsvgicon.so")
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

echo "== one version and one category"
root="$tmp/root/usr/share"
version="${out#Hourwright }"
package_version="$(dpkg-deb -f "$deb" Version)"
[ "${package_version//\~/}" = "$version" ] \
  || fail "package version $package_version is not the program's $version (with a ~ before a pre-release suffix)"
metainfo_version="$(grep -o '<release version="[^"]*"' "$root/metainfo/com.brackenholt.Hourwright.metainfo.xml" | cut -d'"' -f2)"
[ "$metainfo_version" = "$version" ] || fail "the AppStream release is '$metainfo_version', the program $version"
changelog_version="$(zcat "$root/doc/hourwright/changelog.gz" | sed -n '1s/^hourwright (\([^)]*\)).*/\1/p')"
[ "$changelog_version" = "$package_version" ] || fail "the change log's last entry is '$changelog_version', the package $package_version"
man_version="$(zcat "$root/man/man1/hourwright.1.gz" | sed -n 's/^\.TH HOURWRIGHT 1 "[^"]*" "\([^"]*\)".*/\1/p')"
[ "$man_version" = "$out" ] || fail "the manual page says '$man_version', the program '$out'"
launcher_categories="$(sed -n 's/^Categories=//p' "$root/applications/hourwright.desktop" | tr ';' '\n' | sed '/^$/d')"
metainfo_categories="$(grep -o '<category>[^<]*</category>' "$root/metainfo/com.brackenholt.Hourwright.metainfo.xml" \
  | sed 's/<[^>]*>//g')"
[ -n "$launcher_categories" ] && [ "$launcher_categories" = "$metainfo_categories" ] \
  || fail "the launcher's categories ($launcher_categories) are not the AppStream file's ($metainfo_categories)"
echo "   $version everywhere (package $package_version); categories $(echo $launcher_categories)"

echo "== the manual page"
# As man shows it: every line of --help is on the page (the usage line as the synopsis).
LC_ALL=C MANWIDTH=200 man -l "$root/man/man1/hourwright.1.gz" >"$tmp/man.txt" 2>"$tmp/man.err" \
  || { cat "$tmp/man.err" >&2; fail "man -l cannot show the manual page"; }
[ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err" >&2; fail "man -l warns about the manual page"; }
sed 's/^ *//' "$tmp/man.txt" >"$tmp/man.lines"
grep -q '^hourwright - ' "$tmp/man.lines" || fail "the manual page has no NAME line"
missing=0
while IFS= read -r line; do
  line="${line#Usage: }"
  line="${line#"${line%%[! ]*}"}"
  [ -n "$line" ] || continue
  grep -qxF -- "$line" "$tmp/man.lines" || { echo "   not on the page: $line" >&2; missing=$((missing + 1)); }
done < <(env -u DISPLAY "$exe" --help)
[ "$missing" -eq 0 ] || fail "$missing lines of --help are not on the manual page"
echo "   man -l shows hourwright(1) with the whole --help text"

echo "== lintian"
command -v lintian >/dev/null || fail "lintian is not installed (scripts/common.sh installs it)"
# Errors and warnings fail; the lines are shown either way.
lintian --fail-on error,warning --no-tag-display-limit "$deb" >"$tmp/lintian.txt" 2>&1 \
  || { cat "$tmp/lintian.txt" >&2; fail "lintian finds faults in the package"; }
cat "$tmp/lintian.txt"
echo "   lintian: no errors or warnings"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$tmp/root/usr/share/applications/hourwright.desktop" || fail "launcher invalid"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$tmp/root/usr/share/metainfo/com.brackenholt.Hourwright.metainfo.xml" >/dev/null \
    || fail "metainfo invalid"
fi
# GNOME Shell loads an extension only from a folder named by the uuid its metadata gives.
ext="$tmp/root/usr/share/gnome-shell/extensions/hourwright-focus@brackenholt.com"
grep -q '"uuid": "hourwright-focus@brackenholt.com"' "$ext/metadata.json" \
  || fail "the packaged extension's metadata names another uuid than its folder"
echo "PASS"
