# Exporting a 1 GiB file packed with zstd level 3 in a document against zstd -d unpacking the
# same file packed by zstd -3: the same work. (Against cp the ratio is bounded below by the cost
# of unpacking alone, several times that of a copy.)
REPS=3
MEMORY=1
setup() {
  head -c 805306368 /dev/urandom | base64 -w 76 > "$1/data"
  truncate -s 1073741824 "$1/data"
  "$BUILD/bin/vsk_bench" import "$1/doc.olv" "$1/data" '\big' 2 3
  zstd -3 -q "$1/data" -o "$1/data.zst"
}
ours() { "$BUILD/bin/vsk_bench" export "$1/doc.olv" '\big' "$1/ours"; }
ref() { zstd -d -q -f "$1/data.zst" -o "$1/ref"; }
