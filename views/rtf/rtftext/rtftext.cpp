// rtftext FILE: prints the text of an RTF or plain-text note as the text pane holds it, in UTF-8,
// paragraph breaks as line breaks.
#include <QCoreApplication>
#include <QFile>
#include <QTextDocument>
#include <cstdio>

#include "RtfReader.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: rtftext FILE\n");
    return 2;
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "rtftext: cannot read %s: %s\n", argv[1], qPrintable(file.errorString()));
    return 1;
  }
  const QByteArray data = file.readAll();
  file.close();
  QTextDocument scratch;
  QString displayed;
  TRtfReader::ReadText(data, displayed, scratch);
  QByteArray text = displayed.toUtf8();
  text += '\n';
  if (std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout) !=
          static_cast<size_t>(text.size()) ||
      std::fflush(stdout) != 0) {
    std::fprintf(stderr, "rtftext: cannot write the text\n");
    return 1;
  }
  return 0;
}
