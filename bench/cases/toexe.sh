# Converting a 200 MiB document into a self-viewing executable with olvtool toexe (each piece
# checksummed while it is copied, information block and trailer, exec bits), against cat of
# the same three pieces into one file. Each side deletes its output again, so that neither pays
# for the other's pending write-back.
REPS=5
setup() {
  mkdir -p "$1/tree/Big"
  head -c 209715200 /dev/urandom > "$1/tree/Big/data.bin"
  "$BUILD/bin/olvtool" build --pack stored "$1/tree" "$1/doc.olv" >/dev/null
  rm -rf "$1/tree"
  cat "$BUILD/bin/olvview" "$BUILD/bin/vsk.so" "$1/doc.olv" > /dev/null
}
ours() { "$BUILD/bin/olvtool" toexe "$1/doc.olv" "$1/ours.exe"; rm -f "$1/ours.exe"; }
ref() { cat "$BUILD/bin/olvview" "$BUILD/bin/vsk.so" "$1/doc.olv" > "$1/ref.exe"; rm -f "$1/ref.exe"; }
