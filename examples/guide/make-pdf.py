#!/usr/bin/env python3
"""Writes the guide's one-page PDF by hand: make-pdf.py OUT.pdf"""
import sys

LINES = [
    (24, "A short tour of Arbora Viewer"),
    (12, ""),
    (12, "1. Open a document with File > Open, or start the viewer with its path."),
    (12, "2. Pick an item in the outline on the left."),
    (12, "3. Its note appears in the text pane; an item without a note"),
    (12, "   shows its web page or its picture instead."),
    (12, "4. Attachments and item links are listed below the note."),
    (12, "5. Search finds words in titles, notes, file names and contents."),
    (12, ""),
    (12, "This page is an attachment of the item \"Attachments\"."),
]


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def main(out):
    stream = ["BT", "/F1 12 Tf", "72 760 Td"]
    for size, text in LINES:
        stream += [f"/F1 {size} Tf", f"({escape(text)}) Tj", f"0 -{size + 10} Td"]
    stream.append("ET")
    content = "\n".join(stream).encode("latin-1")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        b"/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    ]
    pdf = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        pdf += b"%010d 00000 n \n" % offset
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(out, "wb") as f:
        f.write(pdf)


if __name__ == "__main__":
    main(sys.argv[1])
