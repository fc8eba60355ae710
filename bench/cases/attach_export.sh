# Exporting a 1 GiB attachment (stored unpacked) through the attachment pane's export, against
# cp of the same file. Each side deletes its copy again, so that neither pays for the other's
# pending write-back.
REPS=3
MEMORY=1
BIN="$BUILD/bin/olv_attach_bench"
env_for() {
  export XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime" TMPDIR="$1/tmp"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$TMPDIR"
}
setup() {
  env_for "$1"
  head -c 805306368 /dev/urandom | base64 -w 76 > "$1/data"
  truncate -s 1073741824 "$1/data"
  "$BUILD/bin/vsk_bench" import "$1/doc.olv" "$1/data" '\Organizer\data\Big\big.bin' 0 0
  mkdir -p "$1/ours"
}
ours() {
  env_for "$1"
  test "$("$BIN" export "$1/doc.olv" "$1/ours")" = "1"
  rm -f "$1/ours/big.bin"
}
ref() { cp "$1/data" "$1/ref"; rm -f "$1/ref"; }
