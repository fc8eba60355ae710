#!/usr/bin/env bash
# Installs into a temporary prefix with scripts/install, then asks the desktop's own tools
# about the result: the entry validates, and a copy of the sample document, with and without
# its extension, is recognised as application/x-arbora-outline.
#   install_test.sh SOURCE_DIR BUILD_DIR
# Exits 77 (skipped) when desktop-file-validate, xdg-mime or mimetype are missing.
set -uo pipefail
source_dir="$1"
build_dir="$2"
for tool in desktop-file-validate xdg-mime mimetype update-mime-database; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup installs it)"
    exit 77
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with space"
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what="$1"
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}

OLV_BUILD_DIR="$build_dir" OLV_INSTALL_NO_BUILD=1 bash "$source_dir/scripts/install" "$prefix" \
  >"$work/install.log" 2>&1 || { cat "$work/install.log"; echo "FAILED: scripts/install"; exit 1; }

share="$prefix/share"
program_dir="$(dirname "$(readlink -f "$prefix/bin/olvview")")"
check "olvview and vsk.so side by side" test -x "$program_dir/olvview" -a -f "$program_dir/vsk.so"
check "the viewer's browser module and the tool's commands module beside them" \
  test -f "$program_dir/olv_webengine.so" -a -f "$program_dir/olvtool_commands.so"
check "bin/olvtool finds the engine beside itself" \
  bash -c "'$prefix/bin/olvtool' info '$share/doc/arbora-viewer/guide.olv' >/dev/null"
check "olvview --version" bash -c "'$prefix/bin/olvview' --version | grep -q '^olvview '"
check "olvview --help names the command line" \
  bash -c "'$prefix/bin/olvview' --help | grep -q '/toexe'"
for size in 16x16 32x32 48x48 256x256; do
  check "icon $size" test -f "$share/icons/hicolor/$size/apps/olvview.png"
done
check "scalable icon" test -f "$share/icons/hicolor/scalable/apps/olvview.svg"
check "manual page" test -f "$share/man/man1/olvview.1"

entry="$share/applications/olvview.desktop"
check "desktop-file-validate olvview.desktop" desktop-file-validate "$entry"
check "entry starts the installed viewer" \
  grep -qF "Exec=\"$prefix/bin/olvview\" %f" "$entry"
check "desktop database lists the type" \
  grep -q "application/x-arbora-outline=olvview.desktop" "$share/applications/mimeinfo.cache"

cp "$build_dir/bin/guide.olv" "$work/guide.olv"
cp "$build_dir/bin/guide.olv" "$work/guide-without-extension"
# Any other SQLite database is not a document, with or without the extension.
printf 'SQLite format 3\0' >"$work/other-database"
head -c 4096 /dev/zero >>"$work/other-database"
export XDG_DATA_HOME="$share"
export XDG_DATA_DIRS="${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
query() { xdg-mime query filetype "$1" 2>/dev/null; }
check "xdg-mime: guide.olv" test "$(query "$work/guide.olv")" = application/x-arbora-outline
check "xdg-mime: the guide without extension" \
  test "$(query "$work/guide-without-extension")" = application/x-arbora-outline
check "xdg-mime: another SQLite file is no document" \
  test "$(query "$work/other-database")" != application/x-arbora-outline

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "install test passed"
