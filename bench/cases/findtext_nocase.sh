# FindTextInFile without regard to case, on 1 GiB of text with the only match near the end,
# against grep -F -i -c on the same file.
REPS=5
setup() {
  set +o pipefail  # head ends yes with SIGPIPE
  yes "lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do" | head -c 1073740000 > "$1/data"
  printf 'Needle_Xyz_Marker\n' >> "$1/data"
  yes "tail line" | head -c 1000 >> "$1/data"
  set -o pipefail
  cat "$1/data" > /dev/null
}
ours() { "$BUILD/bin/olv_bench_mytools" findtext "$1/data" "NEEDLE_xyz_MARKER" nocase > /dev/null; }
ref() { grep -F -i -c "NEEDLE_xyz_MARKER" "$1/data" > /dev/null; }
