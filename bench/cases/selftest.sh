# The harness checking itself: copying a small file against itself.
REPS=3
setup() { head -c 1048576 /dev/urandom > "$1/data"; }
ours() { cp "$1/data" "$1/ours"; }
ref() { cp "$1/data" "$1/ref"; }
