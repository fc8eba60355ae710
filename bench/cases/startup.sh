# From process start to the main window shown with a document's outline, against a minimal Qt
# Widgets program that shows one window. Our side is the shipped olvview itself, which ends at
# that moment when OLV_BENCH_EXIT_WHEN_SHOWN is set (a hook only benchmark builds have). The web
# engine is part of the program but must not be loaded on this path. The document (300 items in
# three levels) is built by the engine through olvtool. Each side runs with a fresh settings
# folder.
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
  XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime" OLV_BENCH_EXIT_WHEN_SHOWN=1 \
    "$BUILD/bin/olvview" "$1/sample.olv"
}
ref() {
  XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime" "$BUILD/bin/olv_bench_minimal_window"
}
