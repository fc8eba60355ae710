# Importing a 1 GiB file with zstd level 3 against zstd -3 compressing it.
REPS=3
MEMORY=1
setup() {
  head -c 805306368 /dev/urandom | base64 -w 76 > "$1/data"
  truncate -s 1073741824 "$1/data"
  cat "$1/data" >/dev/null
}
ours() { "$BUILD/bin/vsk_bench" import "$1/doc.olv" "$1/data" '\big' 2 3; }
ref() { zstd -3 -q -f "$1/data" -o "$1/data.zst"; }
