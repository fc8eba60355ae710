/*
 * Turns the information block at the end of a package into a __TSelfViewerInfo and back.
 * ReadPackageInfo opens the file and hands ReadInfoFromStream a stream standing 8 bytes before the
 * end; that checks version and magic, steps back to the start of the trailer and follows it to the
 * text block. InfoBlockText builds the same text from the same section table, and
 * WriteInfoToStream puts it at the stream's position with the trailer behind it. The section and
 * key names are part of the file format, so a name changed on one side has to change on the other.
 */
#include "__TSelfViewerInfo.h"

#include <QByteArray>
#include <QFileInfo>

#include <algorithm>

#include "ProductInfo.h"
#include "TMyOpenReadFile.h"
#include "TMySettings.h"

namespace {

constexpr const char *PackageSection = "package";

struct TSectionName {
  const char *name;
  __TSelfViewerSection __TSelfViewerInfo::*section;
};

// Drives both ReadInfoFromStream and InfoBlockText, so one entry covers reading and writing;
// PiecesInside names its pieces itself and needs its own change.
constexpr TSectionName PieceSections[] = {
    {"viewer", &__TSelfViewerInfo::Viewer},
    {"vskdll", &__TSelfViewerInfo::Engine},
    {"olvdoc", &__TSelfViewerInfo::Document},
};
// Written only when the package carries it, after the pieces above.
constexpr TSectionName WebModuleSection = {"webmod", &__TSelfViewerInfo::WebModule};

// Each value handed to ReadInteger starts as the field's present content, so that a section the
// block does not name keeps the -1 set by Reset.
void ReadSection(const TMySettings &settings, const char *name, __TSelfViewerSection &section) {
  const QString s = QLatin1String(name);
  int value = section.Offset;
  settings.ReadInteger(s, QStringLiteral("pos"), value);
  section.Offset = value;
  value = section.Length;
  settings.ReadInteger(s, QStringLiteral("len"), value);
  section.Length = value;
  value = static_cast<int>(section.Checksum);
  settings.ReadInteger(s, QStringLiteral("alder32"), value);
  section.Checksum = static_cast<std::uint32_t>(value);
}

void WriteSection(TMySettings &settings, const char *name, const __TSelfViewerSection &section) {
  const QString s = QLatin1String(name);
  settings.WriteInteger(s, QStringLiteral("pos"), section.Offset);
  settings.WriteInteger(s, QStringLiteral("len"), section.Length);
  // Settings hold signed integers, so a checksum with its top bit set is stored as a negative
  // number: 0x90000000 becomes -1879048192, and the cast in ReadSection turns it back.
  settings.WriteInteger(s, QStringLiteral("alder32"), static_cast<int>(section.Checksum));
}

// A text value stays on its own line: a line break in it (a file name may hold one) would
// otherwise add lines that a reader takes for the package's own keys.
QString OneLine(const QString &text) {
  QString line = text;
  for (QChar &c : line)
    if (c.unicode() < 0x20) c = QLatin1Char(' ');
  return line;
}

}  // namespace

void __TSelfViewerInfo::Reset() {
  Viewer = Engine = Document = InfoBlock = WebModule = __TSelfViewerSection();
  PackageMagic = -1;
  // IsPackage looks at this field alone, so -1 here is what says "no package".
  Version = -1;
  WantedVersion = FormatVersion;
  Publisher = QLatin1String(ProductInfo::Publisher);
  Copyright = QLatin1String(ProductInfo::Copyright);
  Contact = QLatin1String(ProductInfo::Contact);
  Url = QLatin1String(ProductInfo::WebAddress);
  Source.clear();
}

bool ReadInfoFromStream(__TSelfViewerInfo &info, TMyStream &stream) {
  const std::int32_t versionAt = stream.position();
  const std::int32_t version = stream.ReadInt();
  if (version != __TSelfViewerInfo::FormatVersion) return false;
  info.Version = version;
  const std::int32_t magic = stream.ReadInt();
  if (magic != __TSelfViewerInfo::Magic) return false;
  info.PackageMagic = magic;

  // The version lies 12 bytes into the trailer, behind offset, length and checksum of 4 bytes
  // each. In a file of 10000 bytes versionAt is 9992 and this seek lands on 9980.
  stream.seek(versionAt - 12, TMyStream::FromBeginning);
  info.InfoBlock.Offset = stream.ReadInt();
  info.InfoBlock.Length = stream.ReadInt();
  info.InfoBlock.Checksum = static_cast<std::uint32_t>(stream.ReadInt());
  // Checked before the buffer is made, so a damaged length can neither be negative nor ask for
  // more than 1 MiB.
  if (info.InfoBlock.Offset < __TSelfViewerInfo::MinimumFileSize ||
      info.InfoBlock.Length < __TSelfViewerInfo::MinimumBlockLength ||
      info.InfoBlock.Length > __TSelfViewerInfo::MaximumBlockLength)
    return false;

  stream.seek(info.InfoBlock.Offset, TMyStream::FromBeginning);
  QByteArray block(info.InfoBlock.Length, '\0');
  stream.read(block.data(), info.InfoBlock.Length);
  TMySettings settings;
  settings.LoadFromText(QString::fromUtf8(block));

  const QString package = QLatin1String(PackageSection);
  int number = info.Version;
  settings.ReadInteger(package, QStringLiteral("verion"), number);
  info.Version = number;
  number = info.WantedVersion;
  settings.ReadInteger(package, QStringLiteral("wantedver"), number);
  info.WantedVersion = number;
  settings.ReadString(package, QStringLiteral("publisher"), info.Publisher);
  settings.ReadString(package, QStringLiteral("copyright"), info.Copyright);
  settings.ReadString(package, QStringLiteral("contact"), info.Contact);
  settings.ReadString(package, QStringLiteral("url"), info.Url);
  settings.ReadString(package, QStringLiteral("source"), info.Source);
  for (const TSectionName &piece : PieceSections) ReadSection(settings, piece.name, info.*piece.section);
  ReadSection(settings, WebModuleSection.name, info.*WebModuleSection.section);
  return true;
}

// The end is summed in 64 bits because offset plus length could overflow 32. With the block at
// 8000, a piece at 7000 may be 1000 bytes long but not 1001. A web module with only one of its two
// numbers set counts as present and fails here.
bool __TSelfViewerInfo::PiecesInside(std::int64_t fileSize) const {
  const auto inside = [&](const __TSelfViewerSection &piece) {
    return piece.Offset >= 0 && piece.Length >= 0 &&
           std::int64_t(piece.Offset) + piece.Length <= std::min<std::int64_t>(fileSize, InfoBlock.Offset);
  };
  return inside(Viewer) && inside(Engine) && inside(Document) &&
         (!HasWebModule() || inside(WebModule));
}

bool ReadPackageInfo(const QString &path, __TSelfViewerInfo &info) {
  info.Reset();
  bool package = false;
  // Only a regular file can be a package; opening a named pipe would wait for a writer.
  if (!QFileInfo(path).isFile()) return false;
  try {
    TMyOpenReadFile file(path);
    if (file.size() >= __TSelfViewerInfo::MinimumFileSize) {
      file.seek(8, TMyStream::FromEnd);
      package = ReadInfoFromStream(info, file);
    }
  } catch (...) {
    package = false;
  }
  // ReadInfoFromStream fills info as it goes: with the right version but a wrong magic, Version is
  // already set and IsPackage would answer true.
  if (!package) info.Reset();
  return package;
}

QString InfoBlockText(const __TSelfViewerInfo &info) {
  TMySettings settings;
  const QString package = QLatin1String(PackageSection);
  settings.WriteHex(package, QStringLiteral("verion"), __TSelfViewerInfo::FormatVersion);
  settings.WriteInteger(package, QStringLiteral("wantedver"), info.WantedVersion);
  settings.WriteString(package, QStringLiteral("publisher"), OneLine(info.Publisher));
  settings.WriteString(package, QStringLiteral("copyright"), OneLine(info.Copyright));
  settings.WriteString(package, QStringLiteral("contact"), OneLine(info.Contact));
  settings.WriteString(package, QStringLiteral("url"), OneLine(info.Url));
  settings.WriteString(package, QStringLiteral("source"), OneLine(info.Source));
  for (const TSectionName &piece : PieceSections) WriteSection(settings, piece.name, info.*piece.section);
  if (info.HasWebModule()) WriteSection(settings, WebModuleSection.name, info.WebModule);
  return settings.SaveToText();
}

// The stream must stand behind the last piece, since PiecesInside takes the block's offset as the
// limit for them all.
void WriteInfoToStream(__TSelfViewerInfo &info, TMyStream &stream) {
  const QByteArray text = InfoBlockText(info).toUtf8();
  info.InfoBlock.Offset = stream.position();
  // Counts UTF-8 bytes, not characters; the reader fetches this many bytes before it decodes them.
  info.InfoBlock.Length = static_cast<std::int32_t>(text.size());
  info.InfoBlock.Checksum = 0;
  stream.write(text.constData(), info.InfoBlock.Length);
  stream.WriteInt(info.InfoBlock.Offset);
  stream.WriteInt(info.InfoBlock.Length);
  stream.WriteInt(0);
  stream.WriteInt(__TSelfViewerInfo::FormatVersion);
  stream.WriteInt(__TSelfViewerInfo::Magic);
}
