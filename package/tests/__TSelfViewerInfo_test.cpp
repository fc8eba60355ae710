/*
 * Exercises the checksum code and the reading and writing of packages: viewer, engine and document
 * bytes one after another, then a text block of key lines, then a 20-byte trailer that locates the
 * block. Helpers build such files by hand, so ReadPackageInfo is also tested on bytes the writer
 * did not make; later tests write with WriteInfoToStream or TPackageWriter and read the result
 * back. Checksums are compared with fixed values, with zlib or with what the package records.
 * Tests that need files keep them in a temporary folder of their own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdint>

#include <zlib.h>

#include "Adler32.h"
#include "ProductInfo.h"
#include "TMyCreateFile.h"
#include "TMyOpenReadFile.h"
#include "TPackageWriter.h"
#include "__TSelfViewerInfo.h"

namespace {

// Lowest byte first on any host: 1100 (0x44C) becomes 4C 04 00 00 and -5 becomes FB FF FF FF. The
// cast to unsigned keeps the shift well defined for negative values.
QByteArray Int32(std::int32_t value) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = char((std::uint32_t(value) >> (8 * i)) & 0xff);
  return bytes;
}

// Five 32-bit values, 20 bytes in all, in the order offset, length, zero, version, magic. The
// defaults are the accepted version and magic, so a test passes these only to spoil them.
QByteArray Trailer(std::int32_t offset, std::int32_t length, std::int32_t version = 0x00010000,
                   std::int32_t magic = 0x01317C5D) {
  return Int32(offset) + Int32(length) + Int32(0) + Int32(version) + Int32(magic);
}

// A short write counts as failure too. The file is closed when the function returns, so the bytes
// can be read back at once.
bool WriteFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(bytes) == bytes.size();
}

// An unreadable file and an empty one both give an empty array, so compare with expected bytes
// rather than test for emptiness.
QByteArray ReadAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The running sum starts at 0, not at the 1 that Adler-32 normally starts from; expected values
// taken from zlib must be seeded with 0 as well.
std::uint32_t Sum(const QByteArray &bytes) {
  std::uint32_t sum = 0;
  Adler32::Adler32Block(bytes.constData(), std::int32_t(bytes.size()), sum);
  return sum;
}

// Has no line break after the last line, so blanks appended to it follow the value -5. The key
// package.verion is spelled the way InfoBlockText is expected to write it.
const char *const Block =
    "package.verion\t\t=0x10000\r\npackage.publisher\t\t=Someone\r\nviewer.pos\t\t=0\r\n"
    "viewer.len\t\t=1100\r\nviewer.alder32\t\t=-5";

// A new fixture object is made for each test, so each gets its own folder, which QTemporaryDir
// removes together with its files afterwards.
class PackageTest : public ::testing::Test {
 protected:
  QString Path(const QString &name) const { return FDir.filePath(name); }
  QTemporaryDir FDir;
};

}  // namespace

// The low half adds up the bytes and the high half adds up the low half after each byte. For "abc"
// the low half runs 97, 195, 294 and the high half 97, 292, 586, which gives 0x024A0126. Feeding
// the bytes one by one must reach the same value as the block call.
TEST(Adler32Test, ChecksumsStartFromZero) {
  struct TCase {
    QByteArray bytes;
    std::uint32_t sum;
  } cases[] = {{"", 0}, {QByteArray(1, '\x01'), 0x00010001}, {"abc", 0x024A0126}};
  for (const TCase &c : cases) {
    EXPECT_EQ(Sum(c.bytes), c.sum) << c.bytes.toHex().constData();
    std::uint32_t byByte = 0;
    for (char b : c.bytes) Adler32::Adler32Update(std::uint8_t(b), byByte);
    EXPECT_EQ(byByte, c.sum);
  }
}

TEST(Adler32Test, EveryLengthAndAlignmentAgreesWithZlib) {
  QByteArray data(70000, '\0');
  // A fixed seed makes the same bytes in each run, so a failure can be repeated.
  QRandomGenerator random(5);
  for (char &b : data) b = char(random.bounded(256));
  // Long runs of 0xff reach the largest sums before a reduction.
  data.append(QByteArray(20000, '\xff'));
  for (int start : {0, 1, 7, 31}) {
    // The lengths step across 32 and 5536 by one on either side and include zlib's own reduction
    // limit 5552 and its double. Only 89000 reaches into the 0xff run that starts at byte 70000.
    for (int length : {0, 1, 31, 32, 33, 5535, 5536, 5537, 5552, 11104, 65536, 89000}) {
      const QByteArray piece = data.mid(start, length);
      // zlib returns 1 for a null pointer; constData is not null even for an empty piece, so
      // length 0 gives back the seed 0.
      std::uint32_t expected = std::uint32_t(adler32(0, reinterpret_cast<const Bytef *>(piece.constData()),
                                                     uInt(piece.size())));
      EXPECT_EQ(Sum(piece), expected) << start << " " << length;
      // Folding in two parts gives the same sum.
      std::uint32_t parts = 0;
      Adler32::Adler32Block(piece.constData(), std::int32_t(piece.size() / 3), parts);
      Adler32::Adler32Block(piece.constData() + piece.size() / 3,
                            std::int32_t(piece.size() - piece.size() / 3), parts);
      EXPECT_EQ(parts, expected) << start << " " << length;
    }
  }
}

TEST_F(PackageTest, StreamChecksumReadsInBlocksAndMatchesTheWholeBuffer) {
  // The 77 extra bytes leave a partial block at the end, even after the five skipped at the start.
  QByteArray data(3 * Adler32::BlockSize + 77, '\0');
  QRandomGenerator random(17);
  for (char &b : data) b = char(random.bounded(256));
  ASSERT_TRUE(WriteFile(Path("data"), data));
  TMyOpenReadFile file(Path("data"));
  // The sum must begin at the stream's current position, not at the start of the file, and leave
  // the stream just behind the last byte summed.
  file.seek(5, TMyStream::FromBeginning);
  std::uint32_t sum = 0;
  Adler32::Adler32Stream(file, std::int32_t(data.size() - 5), sum);
  EXPECT_EQ(sum, Sum(data.mid(5)));
  EXPECT_EQ(file.position(), data.size());
}

// The trailer decides whether a file is a package; the block's place and size are checked
// before it is read.
struct TTrailerCase {
  const char *name;
  int fileSize;      // bytes before the block
  int offsetShift;   // added to the block's real offset in the trailer
  int length;        // block length written into the trailer (-1: the real one)
  int padBlockTo;    // pads the block with blanks to this many bytes (0: as it is)
  std::int32_t version, magic;
  bool package;
};

class TrailerTest : public PackageTest, public ::testing::WithParamInterface<TTrailerCase> {};

// Builds head, block and trailer from one case and checks both the return value and what is left
// in info.
TEST_P(TrailerTest, RecognisesOnlyWellFormedPackages) {
  const TTrailerCase &c = GetParam();
  QByteArray block = Block;
  if (c.padBlockTo > 0) block += QByteArray(c.padBlockTo - block.size(), ' ');
  const QByteArray head(c.fileSize, 'v');
  const int length = c.length < 0 ? int(block.size()) : c.length;
  QByteArray bytes = head + block + Trailer(c.fileSize + c.offsetShift, length, c.version, c.magic);
  // Cuts from the front, so the trailer with the right magic is still at the end and the file is
  // refused all the same.
  if (QByteArray(c.name) == "1023 bytes") bytes = bytes.right(1023);
  ASSERT_TRUE(WriteFile(Path("file"), bytes));
  __TSelfViewerInfo info;
  // A stale value shows that reading resets info first: a refused file must leave the defaults,
  // not what the caller had there.
  info.Publisher = "left over";
  EXPECT_EQ(ReadPackageInfo(Path("file"), info), c.package);
  EXPECT_EQ(info.IsPackage(), c.package);
  if (c.package) {
    EXPECT_EQ(info.Publisher, QString("Someone"));
    EXPECT_EQ(info.Viewer.Length, 1100);
    // The block stores the checksum as a signed decimal, so the text -5 comes back as 0xFFFFFFFB.
    EXPECT_EQ(info.Viewer.Checksum, std::uint32_t(-5));
    // The block has no key for its own place; this offset can come only from the trailer.
    EXPECT_EQ(info.InfoBlock.Offset, c.fileSize + c.offsetShift);
  } else {
    EXPECT_EQ(info.Publisher, QString(ProductInfo::Publisher));
    EXPECT_EQ(info.Viewer.Offset, -1);
    EXPECT_EQ(info.Version, -1);
    EXPECT_EQ(info.PackageMagic, -1);
  }
}

// Most cases change one thing in the well-formed file. The lengths mark the limits: 9 is refused
// and 1048576 (1 MiB) accepted, with one byte more refused; the test below shows that 10 is
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Package, TrailerTest,
    ::testing::Values(
        TTrailerCase{"well formed", 1100, 0, -1, 0, 0x10000, 0x01317C5D, true},
        TTrailerCase{"1023 bytes", 1100, 0, -1, 0, 0x10000, 0x01317C5D, false},
        TTrailerCase{"offset 1000", 1000, 0, -1, 0, 0x10000, 0x01317C5D, false},
        TTrailerCase{"length 9", 1100, 0, 9, 0, 0x10000, 0x01317C5D, false},
        TTrailerCase{"length 1048576", 1100, 0, -1, 1048576, 0x10000, 0x01317C5D, true},
        TTrailerCase{"length 1048577", 1100, 0, -1, 1048577, 0x10000, 0x01317C5D, false},
        TTrailerCase{"block past the end", 1100, 100000, -1, 0, 0x10000, 0x01317C5D, false},
        TTrailerCase{"other version", 1100, 0, -1, 0, 0x20000, 0x01317C5D, false},
        TTrailerCase{"other magic", 1100, 0, -1, 0, 0x10000, 0x01317C5E, false}),
    [](const ::testing::TestParamInfo<TTrailerCase> &info) {
      QString name = QString::fromLatin1(info.param.name);
      // GoogleTest allows only letters, digits and underscores in these names, so "offset 1000"
      // becomes offset_1000. The case itself keeps its blank, which the comparison with "1023
      // bytes" relies on.
      name.replace(' ', '_');
      return name.toStdString();
    });

TEST_F(PackageTest, ABlockOfTenBytesIsAccepted) {
  // Ten bytes make one line that names no known key: every field keeps its default.
  const QByteArray block = "x.y\t\t=abcd";
  ASSERT_EQ(block.size(), 10);
  ASSERT_TRUE(WriteFile(Path("file"), QByteArray(1100, 'v') + block + Trailer(1100, 10)));
  __TSelfViewerInfo info;
  EXPECT_TRUE(ReadPackageInfo(Path("file"), info));
  // With no version key in the block, the trailer's version stands.
  EXPECT_EQ(info.Version, 0x10000);
  EXPECT_EQ(info.Publisher, QString(ProductInfo::Publisher));
  EXPECT_EQ(info.Viewer.Offset, -1);
}

// The trailer says 0x10000 and the block 0x20000. A trailer with 0x20000 is refused, so the
// version test applies to the trailer, while the block's value is what info reports.
TEST_F(PackageTest, BlockVersionReplacesTheTrailersAndMissingKeysKeepDefaults) {
  const QByteArray block = "package.verion\t\t=0x20000\r\npackage.url\t\t=https://x.example/";
  ASSERT_TRUE(WriteFile(Path("file"), QByteArray(1100, 'v') + block + Trailer(1100, block.size())));
  __TSelfViewerInfo info;
  ASSERT_TRUE(ReadPackageInfo(Path("file"), info));
  EXPECT_EQ(info.Version, 0x00020000);
  EXPECT_TRUE(info.IsPackage());
  EXPECT_EQ(info.Url, QString("https://x.example/"));
  EXPECT_EQ(info.Publisher, QString(ProductInfo::Publisher));
  EXPECT_EQ(info.WantedVersion, 0x10000);
}

// A named pipe without a writer is answered at once, not waited on.
TEST_F(PackageTest, MissingFilePlainExecutablePlainDocumentFolderAndPipeAreNoPackages) {
  // Long enough not to fail for its size alone; its last four bytes are simply not the magic.
  ASSERT_TRUE(WriteFile(Path("plain.olv"), QByteArray(4096, 'd')));
  ASSERT_EQ(mkfifo(QFile::encodeName(Path("pipe")).constData(), 0600), 0);
  for (const QString &path : {Path("missing"), Path("plain.olv"), QString(OLV_ENGINE_PATH),
                              QString(OLV_BIN_DIR "/olvtool"), FDir.path(), Path("pipe")}) {
    __TSelfViewerInfo info;
    EXPECT_FALSE(ReadPackageInfo(path, info)) << path.toStdString();
    EXPECT_FALSE(info.IsPackage());
  }
}

// Writes a block behind 1112 filler bytes and reads it back, with values that could be damaged on
// the way through text.
TEST_F(PackageTest, BlockRoundTripKeepsNegativeChecksumsAndKeepsTextsOnOneLine) {
  __TSelfViewerInfo written;
  written.Viewer = {0, 1100, 0x80000001u};
  written.Engine = {1100, 5, 0xFFFFFFFFu};
  written.Document = {1105, 7, 0x024A0126u};
  // Unchanged, the newline would start a second viewer.alder32 line and replace the real checksum.
  // The newline and both tabs must each come back as one blank, as the last Source check shows.
  written.Source = "/docs/evil\nviewer.alder32\t\t=1.olv";
  const QString text = InfoBlockText(written);
  EXPECT_TRUE(text.startsWith("package.verion\t\t=0x10000\r\npackage.wantedver\t\t=65536\r\n"));
  // 0x80000001 read as a signed number is -2147483647.
  EXPECT_TRUE(text.contains("viewer.alder32\t\t=-2147483647"));
  EXPECT_FALSE(text.endsWith("\r\n"));
  {
    // The inner scope destroys the stream, and so closes the file, before ReadPackageInfo opens
    // it.
    TMyCreateFile file(Path("package"));
    const QByteArray head(1100 + 5 + 7, 'p');
    file.write(head.constData(), std::int32_t(head.size()));
    WriteInfoToStream(written, file);
  }
  // WriteInfoToStream records where it put the block: 1100 + 5 + 7 bytes came before it.
  EXPECT_EQ(written.InfoBlock.Offset, 1112);
  __TSelfViewerInfo read;
  ASSERT_TRUE(ReadPackageInfo(Path("package"), read));
  EXPECT_EQ(read.Viewer.Checksum, 0x80000001u);
  EXPECT_EQ(read.Engine.Checksum, 0xFFFFFFFFu);
  EXPECT_EQ(read.Document.Offset, 1105);
  EXPECT_EQ(read.Document.Checksum, 0x024A0126u);
  EXPECT_EQ(read.Source, QString("/docs/evil viewer.alder32  =1.olv"));
  EXPECT_EQ(read.InfoBlock.Length, written.InfoBlock.Length);
}

TEST_F(PackageTest, WrittenPackageIsThePiecesInOrderWithTheirChecksums) {
  const QByteArray viewer(70000, 'V'), engine = "engine bytes", document(140000, 'D');
  ASSERT_TRUE(WriteFile(Path("viewer"), viewer));
  ASSERT_TRUE(WriteFile(Path("engine"), engine));
  ASSERT_TRUE(WriteFile(Path("doc.olv"), document));
  // An existing target must be replaced, not appended to or refused.
  ASSERT_TRUE(WriteFile(Path("doc.exe"), "old"));
  __TSelfViewerInfo info;
  const auto failure = TPackageWriter::WritePackageFile(Path("viewer"), Path("engine"),
                                                        Path("doc.olv"), Path("doc.exe"), info);
  ASSERT_FALSE(failure.has_value()) << failure->Detail.toStdString();
  const QByteArray package = ReadAll(Path("doc.exe"));
  EXPECT_EQ(package.left(viewer.size() + engine.size() + document.size()),
            viewer + engine + document);
  __TSelfViewerInfo read;
  ASSERT_TRUE(ReadPackageInfo(Path("doc.exe"), read));
  EXPECT_EQ(read.Viewer.Offset, 0);
  // The pieces follow each other without gaps: the engine starts at 70000 and, being 12 bytes
  // long, puts the document at 70012.
  EXPECT_EQ(read.Engine.Offset, viewer.size());
  EXPECT_EQ(read.Document.Offset, viewer.size() + engine.size());
  EXPECT_EQ(read.Document.Length, document.size());
  EXPECT_EQ(read.Viewer.Checksum, Sum(viewer));
  EXPECT_EQ(read.Engine.Checksum, Sum(engine));
  EXPECT_EQ(read.Document.Checksum, Sum(document));
  EXPECT_EQ(read.Source, Path("doc.olv"));
  // The 20 bytes are the trailer, which must be the last thing in the file because it is looked
  // for from the end.
  EXPECT_EQ(read.InfoBlock.Offset + read.InfoBlock.Length + 20, package.size());
  // The viewer file made above has no execute permission, so it cannot have been copied from
  // there.
  EXPECT_TRUE(QFileInfo(Path("doc.exe")).isExecutable());
  // No working file whose name starts with ~zq may stay beside the finished package.
  EXPECT_EQ(QDir(FDir.path()).entryList({"~zq*"}, QDir::Files | QDir::Hidden), QStringList());
}

// Covers the two ways to fail: a returned failure with its step and text, and an exception for a
// source that cannot be opened. Both must leave the old doc.exe untouched.
TEST_F(PackageTest, FailedPackageLeavesNothingAndKeepsTheOldFile) {
  ASSERT_TRUE(WriteFile(Path("viewer"), "viewer"));
  ASSERT_TRUE(WriteFile(Path("engine"), "engine"));
  ASSERT_TRUE(WriteFile(Path("doc.exe"), "old"));
  // A document that would carry the package past 2 GiB; sparse, so it costs no disk.
  {
    QFile big(Path("doc.olv"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // This is 2147483392 bytes, 256 below 2 GiB. The viewer and engine add 12, so the pieces alone
    // still fit and it is the block and trailer that need the rest; the refusal is nevertheless
    // expected at the document step.
    ASSERT_TRUE(big.resize(0x7FFFFF00));
  }
  __TSelfViewerInfo info;
  const auto failure = TPackageWriter::WritePackageFile(Path("viewer"), Path("engine"),
                                                        Path("doc.olv"), Path("doc.exe"), info);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Step, TPackageWriter::PackDocument);
  EXPECT_TRUE(failure->Detail.contains("2 GiB"));
  EXPECT_EQ(ReadAll(Path("doc.exe")), QByteArray("old"));
  EXPECT_EQ(QDir(FDir.path()).entryList({"~zq*"}, QDir::Files | QDir::Hidden), QStringList());

  // A source that cannot be opened raises before anything is created.
  EXPECT_ANY_THROW(TPackageWriter::WritePackageFile(Path("viewer"), Path("missing"),
                                                    Path("viewer"), Path("doc.exe"), info));
  EXPECT_EQ(ReadAll(Path("doc.exe")), QByteArray("old"));
  EXPECT_EQ(QDir(FDir.path()).entryList({"~zq*"}, QDir::Files | QDir::Hidden), QStringList());
}
