# A 10 MiB RTF note turned into its displayed text: rtftext against unrtf --text.
# The note mixes what word processors write: font and colour tables, formatted runs, \'hh and
# \u characters, hyperlink fields, tables and bulleted paragraphs.
REPS=3
MEMORY=1
setup() {
  python3 - "$1/note.rtf" <<'PY'
import sys
target = 10 * 1024 * 1024
head = (r"{\rtf1\ansi\ansicpg1252\deff0\uc1{\fonttbl{\f0\fswiss\fcharset0 Arial;}"
        r"{\f1\froman\fcharset0 Times New Roman;}{\f2\fnil\fcharset2 Symbol;}}"
        r"{\colortbl ;\red255\green0\blue0;\red0\green0\blue255;}"
        r"{\info{\title Benchmark}{\author bench}}\viewkind4\pard\sa200\f0\fs20 ")
parts = [head]
size = len(head)
words = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
         "incididunt ut labore et dolore magna aliqua").split()
i = 0
while size < target:
    w = words[i % len(words)]
    k = i % 40
    if k == 0:
        piece = r"\b Heading %d\b0\par " % i
    elif k == 1:
        piece = r"{\pntext\f2\'B7\tab}{\*\pn\pnlvlblt\pnf2{\pntxtb\'B7}}\fi-360\li720 item %s\par\pard\sa200 " % w
    elif k == 2:
        piece = (r'{\field{\*\fldinst{HYPERLINK "http://example.com/%d"}}{\fldrslt{\ul\cf2 link %d}}} ' % (i, i))
    elif k == 3:
        piece = (r"\trowd\cellx2000\cellx4000\pard\intbl %s\cell caf\'e9 %d\cell\row\pard\sa200 " % (w, i))
    elif k == 4:
        piece = r"\u8364? \u8220?quoted\u8221? "
    elif k % 7 == 0:
        piece = r"{\i %s} {\cf1 %s} " % (w, words[(i + 3) % len(words)])
    elif k % 11 == 0:
        piece = "%s\\par\n" % w
    else:
        piece = w + " "
    parts.append(piece)
    size += len(piece)
    i += 1
parts.append(r"\par}")
open(sys.argv[1], "w").write("".join(parts))
PY
}
ours() { "$BUILD/bin/rtftext" "$1/note.rtf" > "$1/ours.txt"; }
ref() { unrtf --text "$1/note.rtf" > "$1/ref.txt"; }
