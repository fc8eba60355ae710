# Enumerating 100,000 folders of one document against the sqlite3 shell selecting the same rows.
REPS=7
setup() { "$BUILD/bin/vsk_bench" make-folders "$1/doc.olv" 100000; }
ours() { "$BUILD/bin/vsk_bench" enum "$1/doc.olv" '\F\' >/dev/null; }
ref() {
  sqlite3 -readonly "$1/doc.olv" \
    "SELECT kind, name, hint, attr FROM entries WHERE parent=(SELECT id FROM entries WHERE parent=1 AND name='F') ORDER BY ordinal" >/dev/null
}
