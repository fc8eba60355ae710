# FindTextInFile without regard to case, on the same 1 GiB of text as findtext (the only match
# near the end), against grep -F -i -c on the same file.
source "$ROOT/bench/cases/findtext.sh"
REPS=5
ours() { "$BUILD/bin/olv_bench_mytools" findtext "$1/data" "NEEDLE_xyz_MARKER" nocase > /dev/null; }
ref() { grep -F -i -c "NEEDLE_xyz_MARKER" "$1/data" > /dev/null; }
