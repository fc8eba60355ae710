#pragma once

#include <QString>
#include <cstdint>

class TMyStream;

// Where one piece of a package lies and its checksum.
struct __TSelfViewerSection {
  std::int32_t Offset = -1;
  std::int32_t Length = -1;
  std::uint32_t Checksum = 0;
};

// What a self-viewing package says about itself. A package is the viewer executable, the
// engine library and the document, byte for byte, followed by a text block (settings lines,
// "\r\n" between them) and a 20-byte trailer, all integers little-endian:
//   block offset, block length, block checksum (0), format version 0x00010000, magic 0x01317C5D.
// Readers find everything from the trailer; the pieces' places come from the block. A package
// may carry the web browser module after the document (section "webmod"); a reader that does
// not know that section never looks at those bytes. package/FORMAT.md describes the layout.
struct __TSelfViewerInfo {
  static constexpr std::int32_t FormatVersion = 0x00010000;
  static constexpr std::int32_t Magic = 0x01317C5D;
  static constexpr std::int32_t TrailerSize = 20;
  // No package is smaller than this, and no information block starts before it.
  static constexpr std::int32_t MinimumFileSize = 1024;
  static constexpr std::int32_t MinimumBlockLength = 10;
  static constexpr std::int32_t MaximumBlockLength = 1048576;

  __TSelfViewerSection Viewer;
  __TSelfViewerSection Engine;
  __TSelfViewerSection Document;
  __TSelfViewerSection InfoBlock;  // its checksum stays 0
  std::int32_t PackageMagic = -1;
  std::int32_t Version = -1;
  QString Publisher;
  QString Copyright;
  QString Contact;
  QString Url;
  QString Source;
  std::int32_t WantedVersion = FormatVersion;
  // The web browser module; offset and length -1 when the package carries none.
  __TSelfViewerSection WebModule;

  __TSelfViewerInfo() { Reset(); }
  // Every section unknown, no package, and the product's own publisher texts.
  void Reset();
  bool IsPackage() const { return Version >= 0; }
  bool HasWebModule() const { return WebModule.Offset >= 0 || WebModule.Length >= 0; }
  // True when every piece the block names lies inside a file of fileSize bytes and before the
  // information block; a negative offset or length, or a piece past the end, is a damaged
  // package whatever its checksum says.
  bool PiecesInside(std::int64_t fileSize) const;
};

// True when the file at path is a package; info then holds what its block says, otherwise the
// defaults. Never raises: a file that cannot be opened or read is no package.
bool ReadPackageInfo(const QString &path, __TSelfViewerInfo &info);
// The trailer's last 8 bytes and the block they lead to, on a stream positioned 8 bytes before
// its end. Raises the stream's errors; false when the trailer or the block's place is wrong.
bool ReadInfoFromStream(__TSelfViewerInfo &info, TMyStream &stream);
// Writes the information block at the stream's position and the trailer after it; records the
// block's offset and length in info.InfoBlock.
void WriteInfoToStream(__TSelfViewerInfo &info, TMyStream &stream);
// The text of the information block as WriteInfoToStream writes it.
QString InfoBlockText(const __TSelfViewerInfo &info);
