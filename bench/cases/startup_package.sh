# Start-up of a self-viewing package of the guide (its engine extracted and checked, its own
# document opened in place) against the shipped olvview started on guide.olv, both up to the
# window showing the outline (OLV_BENCH_EXIT_WHEN_SHOWN, a hook only benchmark builds have).
REPS=9
setup() {
  "$BUILD/bin/olvtool" toexe "$BUILD/bin/guide.olv" "$1/guide.exe"
  cp "$BUILD/bin/guide.olv" "$1/guide.olv"
  mkdir -p "$1/config" "$1/runtime" "$1/tmp"
  chmod 700 "$1/runtime"
}
ours() {
  XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime" TMPDIR="$1/tmp" \
    OLV_BENCH_EXIT_WHEN_SHOWN=1 "$1/guide.exe"
}
ref() {
  XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime" TMPDIR="$1/tmp" \
    OLV_BENCH_EXIT_WHEN_SHOWN=1 "$BUILD/bin/olvview" "$1/guide.olv"
}
