# Listing one item of 10,000 files in the attachment pane (details view, offscreen), against
# the floor: bare engine enumeration of the same files plus as many bare model rows of eleven
# short texts in a tree view (no per-file engine reads, no icons, no time formatting).
REPS=5
FILES=10000
BIN="$BUILD/bin/olv_attach_bench"
# Options, runtime and temporary files of the runs stay in the benchmark's own folder.
env_for() {
  export XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime" TMPDIR="$1/tmp"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$TMPDIR"
}
setup() {
  env_for "$1"
  test "$("$BIN" make "$1/files.olv" "$FILES")" = "$FILES"
}
ours() {
  env_for "$1"
  test "$("$BIN" ours "$1/files.olv")" = "$FILES"
}
ref() {
  env_for "$1"
  test "$("$BIN" floor "$1/files.olv")" = "$FILES"
}
