# Opening a document of 100,000 items five levels deep and building its whole outline
# offscreen, against the floor: bare engine enumeration of the same tree plus as many bare
# tree items with their captions.
REPS=5
MEMORY=1
ITEMS=100000
BIN="$BUILD/bin/olv_outline_bench"
# Options and runtime files of the runs stay in the benchmark's own folder.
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
  test "$("$BIN" ours "$1/big.olv")" = "$ITEMS"
}
ref() {
  env_for "$1"
  test "$("$BIN" floor "$1/big.olv")" = "$ITEMS"
}
