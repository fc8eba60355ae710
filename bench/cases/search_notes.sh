# A found-list search of 10,000 RTF notes of 20 KiB each: olvtool find in the notes, against
# grep -rF -l over the notes' displayed texts written as .txt files. Both sides start warm.
REPS=3
MEMORY=1
setup() {
  python3 - "$1/tree" "$1/text" <<'PY'
import os, random, sys
root, text = sys.argv[1], sys.argv[2]
rnd = random.Random(11)
words = [''.join(rnd.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rnd.randint(2, 9)))
         for _ in range(5000)]
os.makedirs(text)
for i in range(10000):
    lines, n = [], 0
    while n < 20000:
        line = ' '.join(rnd.choices(words, k=10))
        lines.append(line)
        n += len(line) + 6
    if i % 1000 == 500:
        lines[-2] += ' Zqx_Marker_Needle'
    item = os.path.join(root, 'note%05d' % i)
    os.makedirs(item)
    rtf = '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ' + ''.join(
        ('{\\b %s}\\par\n' % l) if k % 9 == 0 else (l + '\\par\n') for k, l in enumerate(lines)) + '}'
    open(os.path.join(item, 'note.rtf'), 'w').write(rtf)
    open(os.path.join(text, 'note%05d.txt' % i), 'w').write('\n'.join(lines) + '\n')
PY
  "$BUILD/bin/olvtool" build --pack zstd:3 "$1/tree" "$1/doc.olv" > /dev/null
  cat "$1/doc.olv" > /dev/null
  grep -rF -l Zqx_Marker_Needle "$1/text" > /dev/null
}
ours() { "$BUILD/bin/olvtool" find "$1/doc.olv" Zqx_Marker_Needle --case --scopes note > /dev/null; }
ref() { grep -rF -l Zqx_Marker_Needle "$1/text" > /dev/null; }
