# Exporting a 1 GiB file stored unpacked in a document against cp of the same file: the
# engine's own cost of reading a document and writing the export. Each side deletes its copy
# again, so that neither pays for the other's pending write-back (or for replacing a file).
REPS=3
MEMORY=1
setup() {
  head -c 805306368 /dev/urandom | base64 -w 76 > "$1/data"
  truncate -s 1073741824 "$1/data"
  "$BUILD/bin/vsk_bench" import "$1/doc.olv" "$1/data" '\big' 0 0
}
ours() { "$BUILD/bin/vsk_bench" export "$1/doc.olv" '\big' "$1/ours"; rm -f "$1/ours"; }
ref() { cp "$1/data" "$1/ref"; rm -f "$1/ref"; }
