# Reading (exporting) a 1 GiB file of a password-protected document against the same file in an
# unprotected one. Both documents hold it packed with zstd level 3; the protected one is made by
# the test engine with the least key derivation cost so that the figure is the cost of decryption
# alone (the shipped engine reads it at the cost stored in it).
REPS=3
setup() {
  head -c 805306368 /dev/urandom | base64 -w 76 > "$1/data"
  truncate -s 1073741824 "$1/data"
  "$BUILD/bin/vsk_bench" import "$1/plain.olv" "$1/data" '\big' 2 3
  VSK_BENCH_ENGINE="$BUILD/testengine/vsk.so" VSK_WEAK_KDF_FOR_TESTS=1 "$BUILD/bin/vsk_bench" import "$1/protected.olv" "$1/data" '\big' 2 3 secret
  rm -f "$1/data"
}
ours() { "$BUILD/bin/vsk_bench" export "$1/protected.olv" '\big' "$1/out" secret; }
ref() { "$BUILD/bin/vsk_bench" export "$1/plain.olv" '\big' "$1/out"; }
