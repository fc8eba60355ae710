/*
 * Builds a real package, starts the engine from it through TSelfViewer and checks what was loaded,
 * asked, extracted and removed. The fixture writes the package from a dummy viewer, the real
 * engine library and a small document; the cases then start it as it is, flip single bytes in it,
 * or rewrite its information block. Extracted files belong to FRunTempFiles, so a case unloads the
 * engine first, then clears that list, and then counts the files left. A recorder answers the
 * message boxes and keeps their texts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QtEndian>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "MsgBox.h"
#include "TAutoRemoveFile.h"
#include "TPackageWriter.h"
#include "TSelfViewer.h"
#include "TTempFile.h"
#include "TTestDocument.h"
#include "TVSK_DllWrapper.h"
#include "__TSelfViewerInfo.h"

namespace {

// Compared whole with the recorded boxes, so both questions must match the texts in the program to
// the letter.
const char *const ViewerQuestion =
    "The viewer executable was altered! This may be caused by some virus or other failures. "
    "Continue anyway?";
const char *const EngineQuestion =
    "The database engine 'vsk.dll' was altered! This may be caused by some virus or other "
    "failures. Continue anyway?";

// Every case gets a private temporary folder of its own, so that extracted engines are counted
// exactly.
class SelfViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FTemp = std::make_unique<QTemporaryDir>();
    qputenv("TMPDIR", FTemp->path().toUtf8());
    // Extracted counts files in this folder, so a case stops here if the folder does not lie in
    // the directory just made.
    ASSERT_TRUE(MyTools::TempFolder().startsWith(FTemp->path()));
    FDocument = FDir.filePath("doc.olv");
    ASSERT_TRUE(MakeDocument(FDocument, {"First", "Second\\Child"}));
    QFile viewer(FDir.filePath("viewer"));
    ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
    // The viewer comes first in the package, so its bytes are 0 to 4999 and offset 100, which a
    // later case alters, lies inside it.
    viewer.write(QByteArray(5000, 'v'));
    viewer.close();
    FPackage = FDir.filePath("doc.exe");
    __TSelfViewerInfo info;
    // The writer returns an error only when something went wrong; an empty result means the
    // package was written.
    ASSERT_FALSE(TPackageWriter::WritePackageFile(FDir.filePath("viewer"), OLV_ENGINE_PATH,
                                                  FDocument, FPackage, info)
                     .has_value());
    FInfo = info;
  }

  QStringList Extracted() const {
    return QDir(MyTools::TempFolder()).entryList({"~zq*"}, QDir::Files | QDir::Hidden);
  }

  // XOR with a value other than zero is sure to change the byte: a 'v' (0x76) becomes 0x2c.
  // Reading moves the file position on by one, hence the second seek before the write.
  void ChangeByte(std::int32_t offset) {
    QFile file(FPackage);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    char byte = 0;
    ASSERT_TRUE(file.getChar(&byte));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_TRUE(file.putChar(char(byte ^ 0x5a)));
  }

  // Asks for a file by default because AutoHome may choose memory, depending on how the temporary
  // folder is mounted, and the counts of extracted files would differ. Each path handed over is
  // kept in FRunTempFiles until that list is cleared.
  std::unique_ptr<TVSK_DllWrapper> Start(__TSelfViewerInfo &info, bool verify,
                                         TSelfViewer::TEngineHome home = TSelfViewer::TempFileHome) {
    return FSelfViewer.StartAsSelfViewer(
        FPackage, verify, info,
        [this](const QString &path) { FRunTempFiles.push_back(std::make_unique<TAutoRemoveFile>(path)); },
        home);
  }

  // Members are destroyed from the last to the first, so the extracted files are removed before
  // the temporary directories that hold them.
  QTemporaryDir FDir;
  std::unique_ptr<QTemporaryDir> FTemp;
  QString FDocument, FPackage;
  __TSelfViewerInfo FInfo;
  TSelfViewer FSelfViewer;
  std::vector<std::unique_ptr<TAutoRemoveFile>> FRunTempFiles;
};

// The engine opens the embedded document in place, at its offset.
void ExpectDocumentOpens(const TVSK_DllWrapper &engine, const QString &package,
                         const __TSelfViewerInfo &info) {
  // The path is that of the whole package; the offset alone tells the engine where the document
  // starts in it.
  const vsk_handle doc = engine.vsk_open_ex(package.toUtf8().constData(), VSK_MODE_READONLY,
                                            nullptr, info.Document.Offset);
  ASSERT_NE(doc, 0u) << engine._error_getmsg();
  // Second\Child was given to MakeDocument in SetUp, so finding it shows that the right bytes were
  // opened.
  EXPECT_NE(engine.vsk_get_folder(doc, "\\Organizer\\data\\Second\\Child\\", 0), 0u);
  engine.vsk_close(doc);
}

}  // namespace

// The engine library serves as a program without a package. The callback fails the test when
// called, so not even the name of a run file may be handed over.
TEST_F(SelfViewerTest, PlainExecutableIsNoPackageAndTouchesNoFile) {
  __TSelfViewerInfo info;
  auto engine = FSelfViewer.StartAsSelfViewer(OLV_ENGINE_PATH, true, info,
                                              [](const QString &) { ADD_FAILURE(); });
  EXPECT_FALSE(engine);
  EXPECT_FALSE(info.IsPackage());
  EXPECT_EQ(Extracted(), QStringList());
}

TEST_F(SelfViewerTest, EngineIsExtractedLoadedAndRemovedAfterUnloading) {
  MyTools::TMsgBoxRecorder boxes;
  __TSelfViewerInfo info;
  auto engine = Start(info, true);
  ASSERT_TRUE(engine);
  EXPECT_EQ(boxes.Count(), 0);
  EXPECT_TRUE(info.IsPackage());
  EXPECT_EQ(info.Document.Offset, FInfo.Document.Offset);
  const QString path = QString::fromStdString(engine->Path());
  EXPECT_TRUE(path.startsWith(MyTools::TempFolder()));
  EXPECT_EQ(Extracted().size(), 1);
  EXPECT_GE(engine->_get_version(), 0x20006u);
  ExpectDocumentOpens(*engine, FPackage, info);
  // The order matters: the library is unloaded first, and only then is its file removed.
  engine.reset();
  FRunTempFiles.clear();
  EXPECT_EQ(Extracted(), QStringList());
}

// The path under /proc/self/fd names a descriptor that FSelfViewer keeps open, so the fixture's
// viewer object has to outlive the engine. No path reaches the callback, which is why
// FRunTempFiles stays empty.
TEST_F(SelfViewerTest, EngineInMemoryLeavesNoFileAtAll) {
  MyTools::TMsgBoxRecorder boxes;
  __TSelfViewerInfo info;
  auto engine = Start(info, true, TSelfViewer::InMemoryHome);
  ASSERT_TRUE(engine);
  EXPECT_TRUE(FSelfViewer.EngineInMemory());
  EXPECT_TRUE(QString::fromStdString(engine->Path()).startsWith("/proc/self/fd/"));
  // The in-memory engine is a file that can be read again, as a conversion does.
  EXPECT_EQ(QFile(QString::fromStdString(engine->Path())).size(), FInfo.Engine.Length);
  EXPECT_EQ(Extracted(), QStringList());
  EXPECT_TRUE(FRunTempFiles.empty());
  ExpectDocumentOpens(*engine, FPackage, info);
  EXPECT_EQ(boxes.Count(), 0);
}

// One altered package: which pieces get a changed byte, whether checksums are verified, the
// answers queued for the boxes, the questions expected in order, and whether an engine is expected
// at the end.
struct TAlteredCase {
  const char *name;
  bool viewerChanged, engineChanged, verify;
  QList<int> answers;
  QStringList questions;
  bool started;
};

class AlteredPackageTest : public SelfViewerTest,
                           public ::testing::WithParamInterface<TAlteredCase> {};

TEST_P(AlteredPackageTest, AsksBeforeUsingAlteredPieces) {
  const TAlteredCase &c = GetParam();
  if (c.viewerChanged) ChangeByte(100);
  // The last byte of the engine: the library's section headers, which loading never reads.
  if (c.engineChanged) ChangeByte(FInfo.Engine.Offset + FInfo.Engine.Length - 1);
  // No is also the answer once the queue is used up, so an unexpected further question ends the
  // start and the case fails.
  MyTools::TMsgBoxRecorder boxes(MyTools::ButtonNo);
  boxes.QueueAnswers(c.answers);
  __TSelfViewerInfo info;
  // A package never falls back to an engine beside it: declining ends its start.
  std::unique_ptr<TVSK_DllWrapper> engine;
  bool refused = false;
  try {
    engine = Start(info, c.verify);
  } catch (const std::runtime_error &e) {
    refused = true;
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("cannot start without its own engine"));
  }
  // Refusal, engine and info must agree: a declined question raises, returns no engine and leaves
  // info reset.
  EXPECT_EQ(refused, !c.started);
  EXPECT_EQ(bool(engine), c.started);
  EXPECT_EQ(info.IsPackage(), c.started);
  EXPECT_EQ(boxes.Texts(), c.questions);
  for (const MyTools::MsgBoxRequest &box : boxes.Boxes())
    EXPECT_EQ(box.flags, unsigned(MyTools::MsgBoxIconQuestion | MyTools::MsgBoxYesNo));
}

// In both_yes the viewer's question comes before the engine's. In unchecked both pieces are
// altered, yet nothing is asked and the engine loads, because verification is off. The names
// become part of the test names, where googletest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Package, AlteredPackageTest,
    ::testing::Values(
        TAlteredCase{"viewer_no", true, false, true, {MyTools::ButtonNo}, {ViewerQuestion}, false},
        TAlteredCase{"viewer_yes", true, false, true, {MyTools::ButtonYes}, {ViewerQuestion}, true},
        TAlteredCase{"engine_no", false, true, true, {MyTools::ButtonNo}, {EngineQuestion}, false},
        TAlteredCase{"both_yes", true, true, true, {MyTools::ButtonYes, MyTools::ButtonYes},
                     {ViewerQuestion, EngineQuestion}, true},
        TAlteredCase{"unchecked", true, true, false, {}, {}, true}),
    [](const ::testing::TestParamInfo<TAlteredCase> &info) { return std::string(info.param.name); });

// The web module travels after the document and comes out beside the engine; the run removes
// it with the engine.
TEST_F(SelfViewerTest, WebModuleIsExtractedAndRemovedWithTheEngine) {
  QFile module(FDir.filePath("module.so"));
  ASSERT_TRUE(module.open(QIODevice::WriteOnly));
  module.write(QByteArray(3000, 'm'));
  module.close();
  __TSelfViewerInfo written;
  // Writes over the package from SetUp, this time with a module as the last argument; FInfo still
  // describes the earlier one.
  ASSERT_FALSE(TPackageWriter::WritePackageFile(FDir.filePath("viewer"), OLV_ENGINE_PATH, FDocument,
                                                FPackage, written, module.fileName())
                   .has_value());
  EXPECT_EQ(written.WebModule.Offset, written.Document.Offset + written.Document.Length);
  MyTools::TMsgBoxRecorder boxes;
  __TSelfViewerInfo info;
  auto engine = Start(info, true);
  ASSERT_TRUE(engine);
  EXPECT_EQ(info.WebModule.Length, 3000);
  QFile extracted(FSelfViewer.WebModulePath());
  ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
  EXPECT_EQ(extracted.readAll(), QByteArray(3000, 'm'));
  // One file is the engine, the other the module.
  EXPECT_EQ(Extracted().size(), 2);
  engine.reset();
  FRunTempFiles.clear();
  EXPECT_EQ(Extracted(), QStringList());
}

// Places of pieces that no package has: whatever their checksums say, the package is damaged
// and nothing beside it stands in.
struct TDamagedCase {
  // The marker -2 is free for both numbers because the cases below write other negative values, -1
  // and -5, into the block.
  const char *name;
  __TSelfViewerSection __TSelfViewerInfo::*section;
  std::int32_t offset, length;  // offset -2: keep; length -2: one past the file's end
};

class DamagedPackageTest : public SelfViewerTest, public ::testing::WithParamInterface<TDamagedCase> {};

TEST_P(DamagedPackageTest, RefusesToStart) {
  const TDamagedCase &c = GetParam();
  // Works on a copy, so FInfo keeps the true places.
  __TSelfViewerInfo info = FInfo;
  __TSelfViewerSection &piece = info.*c.section;
  if (c.offset != -2) piece.Offset = c.offset;
  // Needs the offset set just above and the file's size before it is cut. In a file of 10000
  // bytes, a piece at 6000 gets length 4001 and ends at 10001, one past the end.
  piece.Length = c.length == -2 ? std::int32_t(QFileInfo(FPackage).size()) - piece.Offset + 1 : c.length;
  piece.Checksum = 0;
  QFile file(FPackage);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // Cuts off the old block and trailer but leaves the pieces; the new block goes to the same
  // offset, so the trailer can reuse it.
  ASSERT_TRUE(file.resize(info.InfoBlock.Offset));
  ASSERT_TRUE(file.seek(info.InfoBlock.Offset));
  const QByteArray block = InfoBlockText(info).toUtf8();
  file.write(block);
  // The five trailer integers in their fixed order, little-endian whatever the machine. The
  // trailer itself is valid, so the refusal can come only from the places in the block.
  for (const qint32 value : {info.InfoBlock.Offset, qint32(block.size()), qint32(0),
                             __TSelfViewerInfo::FormatVersion, __TSelfViewerInfo::Magic}) {
    const qint32 little = qToLittleEndian(value);
    file.write(reinterpret_cast<const char *>(&little), sizeof little);
  }
  file.close();
  MyTools::TMsgBoxRecorder boxes;
  __TSelfViewerInfo read;
  // Checksums are not verified here, which shows that the bounds are checked in any case, and
  // before a piece is extracted.
  EXPECT_THROW(Start(read, false), std::runtime_error);
  EXPECT_FALSE(read.IsPackage());
  EXPECT_EQ(Extracted(), QStringList());
}

// The viewer at -5 with length 100 would end at 95, well inside the file, so only the test for a
// negative offset catches it. The module case gives a section to a package that had none.
INSTANTIATE_TEST_SUITE_P(
    Package, DamagedPackageTest,
    ::testing::Values(TDamagedCase{"engine_length_negative", &__TSelfViewerInfo::Engine, -2, -1},
                      TDamagedCase{"engine_past_the_end", &__TSelfViewerInfo::Engine, -2, -2},
                      TDamagedCase{"viewer_offset_negative", &__TSelfViewerInfo::Viewer, -5, 100},
                      TDamagedCase{"document_past_the_end", &__TSelfViewerInfo::Document, -2, -2},
                      TDamagedCase{"module_past_the_end", &__TSelfViewerInfo::WebModule, 1024, -2}),
    [](const ::testing::TestParamInfo<TDamagedCase> &info) { return std::string(info.param.name); });

// A program with bytes after its image whose trailer cannot be read is a damaged package, not
// a plain viewer that may load the engine beside it.
TEST_F(SelfViewerTest, ProgramWithBrokenTrailerRefusesToStart) {
  const QString program = FDir.filePath("broken.exe");
  ASSERT_TRUE(QFile::copy(OLV_ENGINE_PATH, program));  // any ELF file serves as the program
  __TSelfViewerInfo info;
  // The empty callback would raise std::bad_function_call if it were called, which is no
  // std::runtime_error, so neither expectation here could pass by way of it.
  EXPECT_FALSE(FSelfViewer.StartAsSelfViewer(program, true, info, {}));  // intact ELF: plain
  QFile file(program);
  ASSERT_TRUE(file.open(QIODevice::Append));
  // The last 8 bytes are now all 'd', so the version reads as 0x64646464 and the trailer is
  // rejected. Only the bytes behind the ELF image tell this program from a plain one.
  file.write(QByteArray(4096, 'd'));
  file.close();
  EXPECT_THROW(FSelfViewer.StartAsSelfViewer(program, true, info, {}), std::runtime_error);
  EXPECT_EQ(Extracted(), QStringList());
}
