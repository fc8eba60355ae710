/*
 * Checks the stream layer on real files and on a stream in memory: seeking, verified reads and
 * writes, sizes, sharing between open files, and copies from one stream to another. Raw reads and
 * writes report what they moved as a count, while the verified ones turn a shortfall into an
 * exception carrying five texts, which the tests compare mainly by Id and Parameters. The fixture
 * gives each test its own temporary folder, and inner scopes close a file where the next step
 * needs it released.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "EMyLocaleException.h"
#include "FindTextInFile.h"
#include "TMyCreateFile.h"
#include "TMyOpenReadFile.h"

namespace {

// A stream in memory that counts its raw reads, to see how a copy moves its data.
class CountingStream : public TMyStream {
 public:
  explicit CountingStream(QByteArray data = {}) : m_data(std::move(data)) {}
  QString GetName() const override { return "memory"; }
  std::int32_t DoRead(void *buffer, std::int32_t count) override {
    if (!buffer || count < 1) return 0;
    ++reads;
    // At the end this gives 0 bytes, but the call has already been counted, so a needless read of
    // an exhausted source shows up in the copy tests.
    const std::int32_t n = std::min<std::int32_t>(count, m_data.size() - m_pos);
    memcpy(buffer, m_data.constData() + m_pos, n);
    m_pos += n;
    return n;
  }
  std::int32_t DoWrite(const void *buffer, std::int32_t count) override {
    if (!buffer || count < 1) return 0;
    // Bytes from the position on are overwritten, and whatever runs past the end makes the data
    // longer.
    m_data.replace(m_pos, count, QByteArray(static_cast<const char *>(buffer), count));
    m_pos += count;
    return count;
  }
  std::int32_t DoSetSize(std::int32_t newSize) override {
    m_data.resize(newSize);
    return newSize;
  }
  std::int32_t seek(std::int32_t offset, std::uint8_t origin) override {
    // From the end the offset is subtracted, as in the file streams: 8 from the end of 100 bytes
    // is 92.
    m_pos = origin == 0 ? offset : origin == 1 ? m_pos + offset : m_data.size() - offset;
    return m_pos;
  }
  const QByteArray &Data() const { return m_data; }
  int reads = 0;

 private:
  QByteArray m_data;
  std::int32_t m_pos = 0;
};

QByteArray Pattern(int size) {
  QByteArray data(size, '\0');
  // The added i / 256 shifts each block of 256 bytes against the one before, so byte 0 is 0 but
  // byte 256 is 1. Without it the data would repeat every 256 bytes and a copy from the wrong
  // block could look right.
  for (int i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + i / 256);
  return data;
}

class FileStreamTest : public testing::Test {
 protected:
  QString MakeFile(const QByteArray &data, const QString &name = "data.bin") {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return path;
  }
  QByteArray Contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The Id and Parameters of the EMyLocaleException that f raises.
  template <typename F>
  std::pair<QString, QString> ErrorOf(F f) {
    try {
      f();
    } catch (const EMyLocaleException &e) {
      return {e.Id(), e.Parameters()};
    }
    // If nothing is raised both texts are empty and the caller's comparison of the Id fails.
    // Exceptions of other types pass through.
    return {};
  }

  QTemporaryDir dir;
};

TEST_F(FileStreamTest, SeekFromEndCountsBackwards) {
  TMyOpenReadFile file(MakeFile(Pattern(100)));
  EXPECT_EQ(file.seek(8, TMyStream::FromEnd), 92);
  EXPECT_EQ(file.position(), 92);
  EXPECT_EQ(file.size(), 100);
  // Asking for the size must leave the position where the seek put it.
  EXPECT_EQ(file.position(), 92);
  EXPECT_EQ(file.remaining(), 8);
}

TEST_F(FileStreamTest, BadOriginIsAnInternalFailureAndMovesNothing) {
  TMyOpenReadFile file(MakeFile(Pattern(100)));
  file.seek(10, TMyStream::FromBeginning);
  // The origin is checked before anything moves, and a wrong one raises a plain int, not the
  // exception that file errors use.
  EXPECT_THROW(file.seek(5, 3), int);
  EXPECT_EQ(file.position(), 10);
}

TEST_F(FileStreamTest, SeekBeforeTheStartRaisesSeekErr) {
  const QString path = MakeFile(Pattern(100));
  TMyOpenReadFile file(path);
  auto [id, parameters] = ErrorOf([&] { file.seek(200, TMyStream::FromEnd); });
  EXPECT_EQ(id, "TMyFileStream.SeekErr");
  // The offset appears negated, as it is counted from the end: 200 back from 100 would land at
  // -100.
  EXPECT_EQ(parameters, "SeekOffset = -200\nCurStreamSize=100\nFileName = " + path);
}

TEST_F(FileStreamTest, MissingFileRaisesOpenFileErrWithThePath) {
  const QString path = dir.filePath("missing.bin");
  try {
    TMyOpenReadFile file(path);
    FAIL() << "opened a missing file";
  } catch (const EMyLocaleException &e) {
    EXPECT_EQ(e.Id(), "TMyFileStream.OpenFileErr");
    EXPECT_EQ(e.Message(), "Fails to open file!");
    EXPECT_STREQ(e.what(), "Fails to open file!");
    EXPECT_EQ(e.Where(), "TMyFileStream::TMyFileStream()");
    EXPECT_EQ(e.Parameters(), "FileName = " + path);
    EXPECT_EQ(e.Comments(),
              "Check the filename / file path / disk / file attributes / network connections / "
              "access limitations / file in use or not ...");
  }
}

TEST_F(FileStreamTest, PathsThatCannotBeOpened) {
  for (const QString &path : {QString(), dir.path(), dir.filePath("no/such/folder/file")}) {
    EXPECT_EQ(ErrorOf([&] { TMyOpenReadFile file(path); }).first, "TMyFileStream.OpenFileErr")
        << path.toStdString();
    EXPECT_EQ(ErrorOf([&] { TMyCreateFile file(path); }).first, "TMyFileStream.OpenFileErr")
        << path.toStdString();
  }
}

TEST_F(FileStreamTest, ReadPastTheEndKeepsTheBytesAndReportsTheWholeSize) {
  const QString path = MakeFile("0123456789abcdefghij");
  TMyOpenReadFile file(path);
  file.seek(16, TMyStream::FromBeginning);
  char buffer[10] = {};
  try {
    file.read(buffer, 10);
    FAIL() << "read past the end";
  } catch (const EMyLocaleException &e) {
    EXPECT_EQ(e.Id(), "TMyStream.ReadErr");
    EXPECT_EQ(e.Message(), "Fails to read data from stream!");
    EXPECT_EQ(e.Where(), "TMyStream::read()");
    // AvailableSize is the whole stream, 20, and not the 4 bytes left after position 16.
    EXPECT_EQ(e.Parameters(), "AvailableSize = 20\nRequiredSize = 10\nStreamName = " + path);
    EXPECT_EQ(e.Comments(),
              "This error should not occur in general, unless the file system,or removeable "
              "disk,or network connections meet troubles, also maybe other error occurs.");
  }
  // The 4 bytes that did exist are in the buffer although the read raised.
  EXPECT_EQ(QByteArray(buffer, 4), "ghij");
}

TEST_F(FileStreamTest, WriteToAReadOnlyStreamRaisesWriteErr) {
  const QString path = MakeFile("abc");
  TMyOpenReadFile file(path);
  auto [id, parameters] = ErrorOf([&] { file.write("xyz", 3); });
  EXPECT_EQ(id, "TMyStream.WriteErr");
  EXPECT_EQ(parameters, "CurStreamSize = 3\nWritingSize = 3\nStreamName = " + path);
}

TEST_F(FileStreamTest, RawOperationsIgnoreEmptyRequests) {
  TMyOpenReadFile file(MakeFile("abc"));
  char buffer[4];
  EXPECT_EQ(file.DoRead(nullptr, 3), 0);
  EXPECT_EQ(file.DoRead(buffer, 0), 0);
  EXPECT_EQ(file.DoRead(buffer, -1), 0);
  EXPECT_EQ(file.position(), 0);
}

TEST_F(FileStreamTest, IntegersAreLittleEndian) {
  const QString path = dir.filePath("int.bin");
  {
    TMyCreateFile file(path);
    file.WriteInt(0x01020304);
    file.WriteInt(-2);
    file.seek(0, TMyStream::FromBeginning);
    EXPECT_EQ(file.ReadInt(), 0x01020304);
    EXPECT_EQ(file.ReadInt(), -2);
  }
  // The lowest byte comes first, and -2 is stored as fe followed by three ff.
  EXPECT_EQ(Contents(path), QByteArray("\x04\x03\x02\x01\xfe\xff\xff\xff", 8));
}

struct SetSizeCase {
  std::int32_t newSize;
  // Both what DoSetSize returns and the position afterwards, starting from 50.
  std::int32_t result;
};

class DoSetSizeTest : public FileStreamTest, public testing::WithParamInterface<SetSizeCase> {};

TEST_P(DoSetSizeTest, PositionFollowsOnlyWhenCut) {
  const QString path = MakeFile(Pattern(100));
  TMyFileStream file(path, TMyFileStream::Read | TMyFileStream::Write);
  file.seek(50, TMyStream::FromBeginning);
  EXPECT_EQ(file.DoSetSize(GetParam().newSize), GetParam().result);
  EXPECT_EQ(file.position(), GetParam().result);
  EXPECT_EQ(file.size(), GetParam().newSize);
}

// Cutting 100 bytes to 10 pulls the position from 50 back to 10, while growing to 200 leaves it at
// 50.
INSTANTIATE_TEST_SUITE_P(Sizes, DoSetSizeTest,
                         testing::Values(SetSizeCase{10, 10}, SetSizeCase{50, 50},
                                         SetSizeCase{200, 50}, SetSizeCase{0, 0}));

TEST_F(FileStreamTest, CreateTruncatesAndNothingSharesIt) {
  const QString path = MakeFile(Pattern(100));
  {
    TMyCreateFile file(path);
    EXPECT_EQ(file.size(), 0);
    // Held exclusively: neither a reader nor another writer gets in, and the file keeps
    // what the holder wrote.
    file.write("held", 4);
    EXPECT_EQ(ErrorOf([&] { TMyOpenReadFile other(path); }).first, "TMyFileStream.OpenFileErr");
    EXPECT_EQ(ErrorOf([&] { TMyCreateFile other(path); }).first, "TMyFileStream.OpenFileErr");
    // The refused writer must fail before it truncates, or the four bytes would be gone.
    EXPECT_EQ(Contents(path), "held");
  }
  TMyOpenReadFile first(path);
  TMyOpenReadFile second(path);  // readers share
  // An open reader keeps a creator out as well, again without the file being emptied.
  EXPECT_EQ(ErrorOf([&] { TMyCreateFile writer(path); }).first, "TMyFileStream.OpenFileErr");
  EXPECT_EQ(Contents(path), "held");
}

// Copies between streams: the count, what arrives, and how many raw reads it took.
struct CopyCase {
  int sourceSize;
  int start;
  // -1 asks for everything from start to the end.
  std::int32_t length;
  std::int32_t copied;
  int reads;  // raw reads of a stream with no faster route
};

class CopyFromTest : public FileStreamTest, public testing::WithParamInterface<CopyCase> {};

TEST_P(CopyFromTest, BetweenMemoryStreams) {
  const CopyCase &c = GetParam();
  CountingStream source(Pattern(c.sourceSize));
  CountingStream destination;
  source.seek(c.start, TMyStream::FromBeginning);
  EXPECT_EQ(destination.CopyFrom(source, c.length), c.copied);
  EXPECT_EQ(source.reads, c.reads);
  EXPECT_EQ(destination.Data(), Pattern(c.sourceSize).mid(c.start, c.copied));
  EXPECT_EQ(source.position(), c.start + c.copied);
}

TEST_P(CopyFromTest, BetweenFiles) {
  const CopyCase &c = GetParam();
  TMyOpenReadFile source(MakeFile(Pattern(c.sourceSize)));
  const QString target = dir.filePath("copy.bin");
  {
    TMyCreateFile destination(target);
    // This byte puts the destination at 1, so a copy that began at the start of the file would
    // overwrite it.
    destination.write("x", 1);
    source.seek(c.start, TMyStream::FromBeginning);
    EXPECT_EQ(source.CopyTo(destination, c.length), c.copied);
    EXPECT_EQ(source.position(), c.start + c.copied);
    EXPECT_EQ(destination.position(), 1 + c.copied);
  }
  EXPECT_EQ(Contents(target), "x" + Pattern(c.sourceSize).mid(c.start, c.copied));
}

// Data moves in chunks of up to 32768 bytes. For 99995 bytes that is three full chunks, 98304
// bytes, and a fourth of 1691, while one byte over a chunk already costs a second read.
INSTANTIATE_TEST_SUITE_P(Lengths, CopyFromTest,
                         testing::Values(CopyCase{100, 0, 0, 0, 0},     // length 0: nothing
                                         CopyCase{100, 100, -1, 0, 0},  // rest of nothing
                                         CopyCase{100, 10, -1, 90, 1},  // the rest
                                         CopyCase{32768, 0, 32768, 32768, 1},
                                         CopyCase{32769, 0, 32769, 32769, 2},
                                         CopyCase{100000, 5, 99995, 99995, 4}));

TEST_F(FileStreamTest, CopyLongerThanTheRestRaisesBeforeWriting) {
  const QString sourcePath = MakeFile(Pattern(100));
  const QString target = dir.filePath("copy.bin");
  TMyOpenReadFile source(sourcePath);
  TMyCreateFile destination(target);
  source.seek(40, TMyStream::FromBeginning);
  // From 40 only 60 of the 100 bytes remain. The length is compared with that before the first
  // chunk, so neither stream has moved when the error is raised.
  auto [id, parameters] = ErrorOf([&] { destination.CopyFrom(source, 61); });
  EXPECT_EQ(id, "TMyStream.CopyStreamSizeErr");
  EXPECT_EQ(parameters, QString("AvailableSize = 60\nRequiredSize = 61\nSrcStreamName = %1\n"
                                "DestStreamName = %2")
                            .arg(sourcePath, target));
  EXPECT_EQ(source.position(), 40);
  EXPECT_EQ(destination.size(), 0);
}

TEST_F(FileStreamTest, VerifyingSetSizeAndFlush) {
  TMyCreateFile file(dir.filePath("sized.bin"));
  file.SetSize(64);
  EXPECT_EQ(file.size(), 64);
  EXPECT_NO_THROW(file.flush());
  auto [id, parameters] = ErrorOf([&] { file.SetSize(-1); });
  EXPECT_EQ(id, "TMyStream.SetSizeErr");
  EXPECT_EQ(parameters, "CurStreamSize = 64\nNewSize = -1\nStreamName = " + file.GetName());
}

TEST_F(FileStreamTest, FilesOf2GiBOrMoreAreRefusedNotTruncated) {
  const QString path = dir.filePath("huge.bin");
  {
    QFile huge(path);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 3 << 30 is 3221225472, above the 2147483647 that the 32-bit positions and sizes can hold.
    ASSERT_TRUE(huge.resize(3LL << 30));  // sparse: costs no disk
  }
  TMyOpenReadFile file(path);
  file.seek(100, TMyStream::FromBeginning);
  auto [id, parameters] = ErrorOf([&] { file.size(); });
  EXPECT_EQ(id, "TMyFileStream.SeekErr");
  // Finding the size involves a seek, and the position must be unchanged even when that fails.
  EXPECT_EQ(file.position(), 100);
  // The search lets the stream's error through instead of reporting that the text was not found.
  EXPECT_EQ(ErrorOf([&] { MyTools::FindTextInFile(path, QByteArray("x"), true); }).first,
            "TMyFileStream.SeekErr");
}

TEST_F(FileStreamTest, FullDiskRaisesWriteErr) {
  if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // On Linux this device refuses every write for lack of space.
  TMyFileStream full("/dev/full", TMyFileStream::Write | TMyFileStream::ShareWrite);
  EXPECT_EQ(ErrorOf([&] { full.write("abc", 3); }).first, "TMyStream.WriteErr");
  // A copy from a file must notice the failed write too, whichever route moves its bytes.
  TMyOpenReadFile source(MakeFile(Pattern(40000)));
  EXPECT_EQ(ErrorOf([&] { full.CopyFrom(source, -1); }).first, "TMyStream.WriteErr");
}

TEST(EMyLocaleException, CopiesAllFiveTexts) {
  const EMyLocaleException original("A.B", "message", "A::b()", "x = 1", "advice");
  const EMyLocaleException copy(original);
  EXPECT_EQ(copy.Id(), "A.B");
  EXPECT_EQ(copy.Message(), "message");
  EXPECT_EQ(copy.Where(), "A::b()");
  EXPECT_EQ(copy.Parameters(), "x = 1");
  EXPECT_EQ(copy.Comments(), "advice");
}

TEST(EMyLocaleException, LongParametersAreCut) {
  const std::string longName(10000, 'n');
  try {
    // The parameters are built printf style, so their length is known only after formatting, and
    // the cut takes the tail: the 7 characters before the long name stay.
    MyTools::RaiseLocaleException("X.Y", "m", "w", "", "Name = %s", longName.c_str());
    ADD_FAILURE() << "RaiseLocaleException returned";
  } catch (const EMyLocaleException &e) {
    EXPECT_EQ(e.Parameters().size(), MyTools::MaxErrorParametersLength);
    EXPECT_TRUE(e.Parameters().startsWith("Name = nnn"));
  }
}

}  // namespace
