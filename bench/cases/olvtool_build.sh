# olvtool building a document from a folder tree of 10,000 files and 1 GiB (100 folders of 100
# files; half of them random bytes, half text) against tar -cf of the same tree.
REPS=3
setup() {
  python3 - "$1/src" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(5)
words = [w.encode() for w in "outline item note attachment viewer engine document search link "
         "folder picture album page tree title hint archive".split()]
total, files = 1 << 30, 10000
size = total // files
for folder in range(100):
    path = os.path.join(root, f"folder{folder:03d}")
    os.makedirs(path)
    for n in range(100):
        index = folder * 100 + n
        this = size + (total - size * files if index == files - 1 else 0)
        if index % 2:
            data = os.urandom(this)
        else:
            text = b" ".join(random.choice(words) for _ in range(4096)) + b"\n"
            data = (text * (this // len(text) + 1))[:this]
        with open(os.path.join(path, f"file{n:03d}.bin"), "wb") as f:
            f.write(data)
PY
}
ours() { rm -f "$1/out.olv"; "$BUILD/bin/olvtool" build "$1/src" "$1/out.olv"; }
ref() { rm -f "$1/out.tar"; tar -cf "$1/out.tar" -C "$1" src; }
