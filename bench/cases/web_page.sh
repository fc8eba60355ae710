# From selecting an item whose HTML page names 50 pictures (about 20 MiB) to the page loaded in
# the viewer's browser pane (composition: the page and its pictures copied out of the document,
# then loaded), against a bare web view loading the same files already on disk. Both sides start
# a process and the web engine; each prints its own interval (selection or view creation to page
# loaded) on stderr. Runs as root need the web engine's sandbox off, on both sides alike.
REPS=5
setup() {
  local item="$1/tree/gallery"
  mkdir -p "$item"
  convert -size 520x400 xc: +noise Random -quality 95 "$item/pic01.jpg"
  local page="<html><head><title>Gallery</title></head><body>"
  for i in $(seq -w 1 50); do
    [ "$i" = 01 ] || { cp "$item/pic01.jpg" "$item/pic$i.jpg"; printf '%s' "$i" >> "$item/pic$i.jpg"; }
    page+="<img src=\"pic$i.jpg\" width=\"96\">"
  done
  printf '%s</body></html>\n' "$page" > "$item/index.html"
  "$BUILD/bin/olvtool" build "$1/tree" "$1/doc.olv" >/dev/null
  "$BUILD/bin/olvtool" export "$1/doc.olv" gallery "$1/exported" >/dev/null
  mkdir -p "$1/config" "$1/runtime" "$1/tmp"
  chmod 700 "$1/runtime"
}
ours() {
  QTWEBENGINE_DISABLE_SANDBOX=1 XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime" \
    TMPDIR="$1/tmp" "$BUILD/bin/olv_bench_webpage" "$1/doc.olv" gallery
}
ref() {
  QTWEBENGINE_DISABLE_SANDBOX=1 XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime" \
    "$BUILD/bin/olv_bench_bare_webview" "$1/exported/index.html"
}
