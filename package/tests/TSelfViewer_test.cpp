#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include "MsgBox.h"
#include "TAutoRemoveFile.h"
#include "TPackageWriter.h"
#include "TSelfViewer.h"
#include "TTempFile.h"
#include "TTestDocument.h"
#include "TVSK_DllWrapper.h"
#include "__TSelfViewerInfo.h"

namespace {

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
    ASSERT_TRUE(MyTools::TempFolder().startsWith(FTemp->path()));
    FDocument = FDir.filePath("doc.olv");
    ASSERT_TRUE(MakeDocument(FDocument, {"First", "Second\\Child"}));
    QFile viewer(FDir.filePath("viewer"));
    ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
    viewer.write(QByteArray(5000, 'v'));
    viewer.close();
    FPackage = FDir.filePath("doc.exe");
    __TSelfViewerInfo info;
    ASSERT_FALSE(TPackageWriter::WritePackageFile(FDir.filePath("viewer"), OLV_ENGINE_PATH,
                                                  FDocument, FPackage, info)
                     .has_value());
    FInfo = info;
  }

  QStringList Extracted() const {
    return QDir(MyTools::TempFolder()).entryList({"~zq*"}, QDir::Files | QDir::Hidden);
  }

  void ChangeByte(std::int32_t offset) {
    QFile file(FPackage);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    char byte = 0;
    ASSERT_TRUE(file.getChar(&byte));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_TRUE(file.putChar(char(byte ^ 0x5a)));
  }

  std::unique_ptr<TVSK_DllWrapper> Start(__TSelfViewerInfo &info, bool verify,
                                         TSelfViewer::TEngineHome home = TSelfViewer::TempFileHome) {
    return FSelfViewer.StartAsSelfViewer(
        FPackage, verify, info,
        [this](const QString &path) { FRunTempFiles.push_back(std::make_unique<TAutoRemoveFile>(path)); },
        home);
  }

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
  const vsk_handle doc = engine.vsk_open_ex(package.toUtf8().constData(), VSK_MODE_READONLY,
                                            nullptr, info.Document.Offset);
  ASSERT_NE(doc, 0u) << engine._error_getmsg();
  EXPECT_NE(engine.vsk_get_folder(doc, "\\Organizer\\data\\Second\\Child\\", 0), 0u);
  engine.vsk_close(doc);
}

}  // namespace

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
  engine.reset();
  FRunTempFiles.clear();
  EXPECT_EQ(Extracted(), QStringList());
}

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
  MyTools::TMsgBoxRecorder boxes(MyTools::ButtonNo);
  boxes.QueueAnswers(c.answers);
  __TSelfViewerInfo info;
  auto engine = Start(info, c.verify);
  EXPECT_EQ(bool(engine), c.started);
  EXPECT_EQ(info.IsPackage(), c.started);
  EXPECT_EQ(boxes.Texts(), c.questions);
  for (const MyTools::MsgBoxRequest &box : boxes.Boxes())
    EXPECT_EQ(box.flags, unsigned(MyTools::MsgBoxIconQuestion | MyTools::MsgBoxYesNo));
}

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
