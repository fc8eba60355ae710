# Opening a document whose item link table holds 100,000 links (about 10 MiB) as the viewer
# does, against opening the same document with an empty table plus ten runs of `wc -l` on the
# table's text. A ratio of 1 or less means the table costs at most ten times what `wc -l` takes
# on its text: it is read once and indexed, with no quadratic step. For the processor time of
# the table's unpacking and loading alone: olv_links_bench profile DIR/links.olv.
REPS=7
LINKS=100000
BIN="$BUILD/bin/olv_links_bench"
env_for() {
  export XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
}
setup() {
  env_for "$1"
  "$BIN" make "$1" "$LINKS" >/dev/null
}
ours() {
  env_for "$1"
  test "$("$BIN" open "$1/links.olv")" = "$LINKS"
}
ref() {
  env_for "$1"
  test "$("$BIN" open "$1/empty.olv")" = "0"
  local i
  for i in 1 2 3 4 5 6 7 8 9 10; do wc -l "$1/table.txt" >/dev/null; done
}
