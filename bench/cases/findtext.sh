# FindTextInFile, case-sensitive, on 1 GiB of text with the only match near the end,
# against grep -F -c on the same file.
REPS=5
setup() {
  set +o pipefail  # head ends yes with SIGPIPE
  yes "lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do" | head -c 1073740000 > "$1/data"
  printf 'Needle_Xyz_Marker\n' >> "$1/data"
  yes "tail line" | head -c 1000 >> "$1/data"
  set -o pipefail
  cat "$1/data" > /dev/null  # both sides start from the page cache
}
ours() { "$BUILD/bin/olv_bench_mytools" findtext "$1/data" "Needle_Xyz_Marker" > /dev/null; }
ref() { grep -F -c "Needle_Xyz_Marker" "$1/data" > /dev/null; }
