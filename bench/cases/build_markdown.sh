# olvtool building a document from 1,000 generated Markdown files (about 50 MiB, 10 folders of
# 100; headings, paragraphs with emphasis, code and links, lists, code blocks and tables) with
# the files rendered as notes, against the same tree built with --no-markdown (stored as they
# are).
REPS=5
setup() {
  python3 - "$1/src" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(7)
words = ("outline item note attachment viewer engine document search link folder picture "
         "album page tree title hint archive").split()
def sentence(n):
    out = []
    for i in range(n):
        w = random.choice(words)
        r = random.random()
        out.append(f"*{w}*" if r < 0.05 else f"**{w}**" if r < 0.08 else f"`{w}`" if r < 0.1 else w)
    return " ".join(out).capitalize() + "."
target = 50 * 1024 * 1024 // 1000
for folder in range(10):
    path = os.path.join(root, f"part{folder:02d}")
    os.makedirs(path)
    for n in range(100):
        parts, size = [f"# Chapter {folder}.{n}\n\n"], 0
        while size < target:
            block = random.random()
            if block < 0.5:
                text = sentence(60) + f" See [the next](file{(n + 1) % 100:03d}.md#top).\n\n"
            elif block < 0.65:
                text = "".join(f"- {sentence(8)}\n  1. {sentence(5)}\n" for _ in range(4)) + "\n"
            elif block < 0.8:
                text = "```\n" + "".join(f"int f{i}(int x) {{ return x * {i}; }}\n" for i in range(12)) + "```\n\n"
            elif block < 0.9:
                text = "| name | size |\n|---|---:|\n" + "".join(f"| {random.choice(words)} | {i} |\n" for i in range(8)) + "\n"
            else:
                text = f"## Section {size}\n\n> {sentence(20)}\n\n"
            parts.append(text)
            size += len(text)
        with open(os.path.join(path, f"file{n:03d}.md"), "w") as f:
            f.write("".join(parts))
PY
}
ours() { rm -f "$1/out.olv"; "$BUILD/bin/olvtool" build "$1/src" "$1/out.olv"; }
ref() { rm -f "$1/ref.olv"; "$BUILD/bin/olvtool" build --no-markdown "$1/src" "$1/ref.olv"; }
