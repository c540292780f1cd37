#!/usr/bin/env bash
# Installs the build into a temporary prefix and reads it as a desktop would:
# the desktop entry is valid and names the program and the two document
# types; with that prefix's share folder as XDG_DATA_HOME, the MIME database
# names an .orvd package by its extension and by its contents alone.
# Exit 77 (skipped) when a desktop tool is missing.
set -euo pipefail
build=${1:?the build folder}
for tool in desktop-file-validate xdg-mime update-mime-database gio python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
share=$tmp/prefix/share
fail() { echo "FAIL: $*"; exit 1; }

entry=$share/applications/ruvivudod.desktop
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx 'Exec=ruvivudod %f' "$entry" || fail "Exec is not 'ruvivudod %f'"
grep -q '^MimeType=.*application/vnd.vazovoduzed.page;' "$entry" || fail "the entry does not name .orvd"
grep -q '^MimeType=.*application/vnd.openxmlformats-officedocument.wordprocessingml.document;' "$entry" ||
  fail "the entry does not name Word documents"
[ -x "$tmp/prefix/bin/ruvivudod" ] || fail "the program was not installed"
for size in 32x32 64x64 128x128 256x256 512x512; do
  [ -s "$share/icons/hicolor/$size/apps/ruvivudod.png" ] || fail "no $size icon"
  [ -s "$share/icons/hicolor/$size/mimetypes/application-vnd.vazovoduzed.page.png" ] || fail "no $size document icon"
done
[ -s "$share/mime/application/vnd.vazovoduzed.page.xml" ] || fail "the MIME database was not refreshed"

# A package as the native writer makes one: "mimetype" first, stored.
python3 - "$tmp/x.orvd" <<'PY'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], "w")
z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.vazovoduzed.page")
z.writestr("manifest.json", '{"format":"vazovoduzed/page"}', zipfile.ZIP_DEFLATED)
z.close()
PY
cp "$tmp/x.orvd" "$tmp/renamed"
# A plain ZIP file named .zip stays a ZIP file: the magic is not too eager.
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], "w").writestr("a.txt", "a")' "$tmp/plain"

query() {
  env -u XDG_DATA_DIRS XDG_DATA_HOME="$share" XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=GNOME \
    xdg-mime query filetype "$1"
}
[ "$(query "$tmp/x.orvd")" = application/vnd.vazovoduzed.page ] || fail "x.orvd is $(query "$tmp/x.orvd")"
[ "$(query "$tmp/renamed")" = application/vnd.vazovoduzed.page ] || fail "the renamed package is $(query "$tmp/renamed")"
[ "$(query "$tmp/plain")" = application/zip ] || fail "a plain ZIP file is $(query "$tmp/plain")"
echo "desktop entry, icons and MIME type installed and recognised"
