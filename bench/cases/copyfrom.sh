# TMyStream::CopyFrom of a 1 GiB file into a new file, against cp. Each side deletes its copy
# again, so that neither pays for the other's pending write-back.
REPS=5
setup() {
  head -c 1073741824 /dev/urandom > "$1/data"
  cat "$1/data" > /dev/null
}
ours() { "$BUILD/bin/olv_bench_mytools" copyfrom "$1/data" "$1/ours" > /dev/null; rm -f "$1/ours"; }
ref() { cp "$1/data" "$1/ref"; rm -f "$1/ref"; }
