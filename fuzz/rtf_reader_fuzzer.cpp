// Feeds arbitrary bytes to the RTF reader: any note must be read to its end without a crash,
// a sanitizer finding or a hang, the displayed text must match the document's positions, and
// the text read without a document must be the document's, and every ASCII letter or digit it
// shows must be one the search's quick check says the note may show.
#include <QGuiApplication>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "RtfReader.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  // Images are decoded and fonts named, so the reader runs as in the viewer, offscreen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Broken pictures are expected; their decoders' warnings would bury the fuzzer's output.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
  static QGuiApplication *app = new QGuiApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray note =
      QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  QTextDocument document;
  TRtfReader::Read(note, &document);
  const QString text = TRtfReader::DisplayedText(document);
  if (text.size() != document.characterCount() - 1) abort();
  // The text-only reading, where it claims to be exact, gives the very same text.
  QString textOnly;
  if (TRtfReader::ReadText(note, textOnly) && textOnly != text) abort();
  // A search skips the notes this check rules out: it must never rule out a shown character.
  const std::string_view bytes(note.constData(), static_cast<size_t>(note.size()));
  bool asked[128] = {};
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= 128 || asked[u]) continue;
    asked[u] = true;
    if (!TRtfReader::MayShowAscii(bytes, static_cast<char>(u), false)) abort();
  }
  return 0;
}
