# Exporting an item of one million small files (OLV_BENCH_FILES changes the count) with
# olvtool export, against cp -r of the same files exported once. Each side removes its copy
# again, so that neither pays for the other's files.
REPS=3
MEMORY=1
setup() {
  local count="${OLV_BENCH_FILES:-1000000}"
  python3 - "$1/tree/big" "$count" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(folder)
for i in range(count):
    with open(os.path.join(folder, "file%07d.txt" % i), "w") as out:
        out.write("line %d of a small file that a documentation tree might hold\n" % i)
PY
  "$BUILD/bin/olvtool" build "$1/tree" "$1/doc.olv" >/dev/null 2>&1
  "$BUILD/bin/olvtool" export "$1/doc.olv" big "$1/exported" >/dev/null
  rm -rf "$1/tree"
}
ours() { "$BUILD/bin/olvtool" export "$1/doc.olv" big "$1/ours" >/dev/null; rm -rf "$1/ours"; }
ref() { cp -r "$1/exported" "$1/ref"; rm -rf "$1/ref"; }
