# A found-list search over a document of about 1 GiB (200 items: RTF notes and attachments of
# several kinds, zstd-packed): olvtool find for a text that occurs in a few files near their
# ends, against grep -rF -l over the same tree exported to disk. Both sides start warm.
REPS=3
MEMORY=1
setup() {
  python3 - "$1/tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(7)
words = [''.join(rnd.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rnd.randint(2, 9)))
         for _ in range(5000)]
def text(size):
    out, n = [], 0
    while n < size:
        line = ' '.join(rnd.choices(words, k=12)) + '\n'
        out.append(line)
        n += len(line)
    return ''.join(out)[:size]
block = text(1 << 20)  # varied text, rotated per file so that files differ
def sample(size, seed):
    k = (seed * 7919) % len(block)
    data = (block[k:] + block[:k]) * (size // len(block) + 1)
    return data[:size]
total, i = 0, 0
while total < (1 << 30):
    item = os.path.join(root, 'item%03d' % i)
    os.makedirs(item)
    note = sample(20000, i).replace('\n', '\\par\n')
    open(os.path.join(item, 'note.rtf'), 'w').write('{\\rtf1\\ansi ' + note + '}')
    kinds = [('log.txt', 2 << 20), ('data.csv', 1 << 20), ('page.html', 512 << 10),
             ('blob.bin', 1 << 20)]
    for name, size in kinds:
        if name.endswith('.bin'):
            data = os.urandom(size // 4).hex().encode()[:size]
        else:
            body = sample(size, i * 31 + len(name))
            if name.endswith('.csv'):
                body = body.replace(' ', ',')
            if name.endswith('.html'):
                body = '<html><body><p>' + body.replace('\n', '</p>\n<p>') + '</p></body></html>'
            data = body.encode()
        if i in (17, 101, 188) and name == 'log.txt':
            data = data[:-100] + b'Zqx_Marker_Needle' + data[-83:]
        open(os.path.join(item, name), 'wb').write(data)
        total += len(data)
    total += len(note)
    i += 1
PY
  "$BUILD/bin/olvtool" build --pack zstd:3 "$1/tree" "$1/doc.olv" > /dev/null
  cat "$1/doc.olv" > /dev/null
  grep -rF -l Zqx_Marker_Needle "$1/tree" > /dev/null
}
ours() { "$BUILD/bin/olvtool" find "$1/doc.olv" Zqx_Marker_Needle --case > /dev/null; }
ref() { grep -rF -l Zqx_Marker_Needle "$1/tree" > /dev/null; }
