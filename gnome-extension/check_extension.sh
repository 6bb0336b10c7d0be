#!/bin/bash
# Checks both variants of the GNOME Shell extension without a shell: each parses as
# what its GNOME loads (a script, or an ES module), their metadata is valid JSON
# naming our uuid and honest shell versions, and the bus names and uuid are the ones
# the program's GNOME probes use. Usage: check_extension.sh EXTENSION_DIR STATE_HEADER WORK_DIR
set -euo pipefail
src="$1"
header="$2"
work="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }

constant() { sed -n "s/.*$1\[\] = \"\([^\"]*\)\".*/\1/p" "$header"; }
uuid="$(constant kExtensionUuid)"
service="$(constant kFocusService)"
path="$(constant kFocusPath)"
interface="$(constant kFocusInterface)"
version="$(sed -n 's/.*kFocusVersion = \([0-9]*\);.*/\1/p' "$header")"
[ -n "$uuid" ] && [ -n "$service" ] && [ -n "$path" ] && [ -n "$interface" ] && [ -n "$version" ] \
  || fail "cannot read the extension's names from $header"

command -v node >/dev/null || { echo "SKIP: node is not installed, the scripts' syntax cannot be checked"; exit 77; }
mkdir -p "$work"
for variant in gnome-43 gnome-45; do
  js="$src/$variant/extension.js"
  meta="$src/$variant/metadata.json"
  # GNOME 45 and later load extension.js as a module; node tells by the file name.
  if [ "$variant" = gnome-45 ]; then
    cp "$js" "$work/extension-45.mjs"
    node --check "$work/extension-45.mjs" || fail "$variant/extension.js is no valid ES module"
    grep -q '^export default class' "$js" || fail "$variant/extension.js exports no default class"
    ! grep -q 'imports\.' "$js" || fail "$variant/extension.js uses the imports object, gone in GNOME 45"
  else
    node --check "$js" || fail "$variant/extension.js is no valid script"
    grep -q '^function init()' "$js" || fail "$variant/extension.js has no init()"
    ! grep -Eq '^(import|export) ' "$js" || fail "$variant/extension.js uses module syntax, which GNOME 43 refuses"
  fi
  for name in "'$service'" "'$path'" "\"$interface\""; do
    grep -qF "$name" "$js" || fail "$variant/extension.js does not name $name"
  done
  grep -q "INTERFACE_VERSION = $version;" "$js" || fail "$variant/extension.js does not say interface version $version"
  node -e '
    const [file, uuid, variant] = process.argv.slice(1);
    const m = JSON.parse(require("fs").readFileSync(file, "utf8"));
    const versions = m["shell-version"].map(Number);
    const modules = variant === "gnome-45";
    if (m.uuid !== uuid) throw new Error(`${file}: uuid ${m.uuid}, the program expects ${uuid}`);
    if (!versions.length || versions.some(v => !Number.isInteger(v) || (modules ? v < 45 : v < 43 || v > 44)))
      throw new Error(`${file}: shell versions ${m["shell-version"]} do not fit the ${variant} variant`);
  ' "$meta" "$uuid" "$variant" || fail "$variant/metadata.json"
done
echo PASS
