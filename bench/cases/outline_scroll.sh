# Painting the whole outline of 100,000 items page by page, from top to bottom, with the node
# icons (looked up in the engine for every painted node) against the same tree without icons.
# Both sides open the document and expand every node first.
REPS=3
ITEMS=100000
BIN="$BUILD/bin/olv_outline_bench"
env_for() {
  export XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
}
setup() {
  env_for "$1"
  test "$("$BIN" make "$1/big.olv" "$ITEMS")" = "$ITEMS"
}
ours() {
  env_for "$1"
  test "$("$BIN" scroll "$1/big.olv" icons)" = "$ITEMS"
}
ref() {
  env_for "$1"
  test "$("$BIN" scroll "$1/big.olv" plain)" = "$ITEMS"
}
