# The cost of one password check: opening a document protected with the key derivation cost that
# new passwords get, against opening the same document without a password.
REPS=5
setup() {
  "$BUILD/bin/vsk_bench" make-sample "$1/protected.olv" secret
  "$BUILD/bin/vsk_bench" make-sample "$1/plain.olv"
}
ours() { "$BUILD/bin/vsk_bench" passwd-check "$1/protected.olv" secret; }
ref() { "$BUILD/bin/vsk_bench" passwd-check "$1/plain.olv" unused; }
