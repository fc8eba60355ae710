# From process start to the main window shown with a document's outline, against a minimal Qt
# Widgets program that shows one window. The document (300 items in three levels) is built by
# the engine through olvtool. Each side runs with a fresh settings folder.
REPS=9
setup() {
  local tree="$1/tree"
  for a in $(seq 1 10); do
    for b in $(seq 1 5); do
      for c in $(seq 1 5); do mkdir -p "$tree/Chapter $a/Section $b/Topic $c"; done
    done
  done
  "$BUILD/bin/olvtool" build "$tree" "$1/sample.olv" >/dev/null
  mkdir -p "$1/config" "$1/runtime"
  chmod 700 "$1/runtime"
}
ours() {
  XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime" \
    "$BUILD/bin/olv_bench_startup" "$1/sample.olv"
}
ref() {
  XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime" "$BUILD/bin/olv_bench_minimal_window"
}
