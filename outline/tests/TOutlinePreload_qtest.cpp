#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <thread>

#include "IOutlineHost.h"
#include "OutlineLines.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TOutlinePreload.h"
#include "TTestDocument.h"
#include "TVSK_DllWrapper.h"
#include "__TViewerOptions.h"

namespace {

// A window with the program's own password dialog, which prepared documents serve.
class TPlainHost : public IOutlineHost {};

}  // namespace

// The start-up preparation: a document opened and listed on another thread, taken over by the
// outline's first open of the same path.
class TOutlinePreloadTest : public QObject {
  Q_OBJECT

  QTemporaryDir FDir;
  std::unique_ptr<TVSK_DllWrapper> FDll;
  QString FSample, FOther;

  // Prepares path on a thread of its own, as the start-up does.
  void PrepareOnThread(const QString &path, const TVSK_DllWrapper *dll = nullptr) {
    TOutlinePreload::Announce(path);
    std::thread([this, dll] { TOutlinePreload::Prepare(dll ? dll : FDll.get()); }).join();
  }

  QStringList OpenAndList(const QString &path, vsk_handle *document = nullptr) {
    TMyTreeView tree;
    __TViewerOptions options;
    TPlainHost host;
    TOutline outline(&tree, &options, &host);
    outline.SetEngine(FDll.get());
    if (!outline.OpenDocument(path)) return {"open failed"};
    if (document) *document = outline.Document();
    const QStringList lines = Outline(&tree);
    outline.CloseDocument();
    return lines;
  }

 private slots:
  void initTestCase() {
    QVERIFY(FDir.isValid());
    FDll = std::make_unique<TVSK_DllWrapper>(OLV_ENGINE_PATH);
    FSample = FDir.filePath("sample.olv");
    TTestDocument doc(*FDll, FSample);
    QVERIFY(doc.AddItem("Zeta", "Last") && doc.AddItem("Zeta\\deep", "Deep") &&
            doc.AddItem("Zeta\\deep\\deeper", "Deeper") &&
            doc.AddItem("Gone", "Removed", VSK_ATTR_REMOVED) && doc.AddItem("Gone\\child", "Child") &&
            doc.AddItem("Alpha", "Alpha") && doc.Finish());
    FOther = FDir.filePath("other.olv");
    QVERIFY(MakeDocument(FOther, {"One", "Two"}));
  }

  // Taken over: the same outline as an open without preparation, and nothing left to take.
  void SamePathIsTakenOver() {
    const QStringList plain = OpenAndList(FSample);
    QCOMPARE(plain, QStringList({"Last", " Deep", "  Deeper", "Alpha"}));
    // A relative spelling names the same document.
    QVERIFY(QDir::setCurrent(FDir.path()));
    PrepareOnThread(QStringLiteral("./sample.olv"));
    QCOMPARE(OpenAndList(FSample), plain);
    QVERIFY(!TOutlinePreload::Take());
  }

  // Another document opens as usual; the prepared one is closed, not left open.
  void OtherPathClosesThePreparation() {
    PrepareOnThread(FSample);
    QCOMPARE(OpenAndList(FOther), QStringList({"One", "Two"}));
    QVERIFY(!TOutlinePreload::Take());
    QCOMPARE(OpenAndList(FSample), QStringList({"Last", " Deep", "  Deeper", "Alpha"}));
  }

  // A document with a password is not opened on the preparing thread (no dialog may come up
  // there); the outline opens it itself and asks as always.
  void ProtectedDocumentIsLeftToTheOutline() {
    const QString path = FDir.filePath("locked.olv");
    {
      TTestDocument doc(*FDll, path);
      QVERIFY(doc.AddItem("Secret") && doc.SetPassword("pw") && doc.Finish());
    }
    PrepareOnThread(path);
    const std::optional<TOutlinePreload::TPrepared> prepared = TOutlinePreload::Take();
    QVERIFY(prepared);
    QCOMPARE(prepared->Document, vsk_handle(0));
    QVERIFY(prepared->Folders.empty());
  }

  // A handle means nothing to another instance of the engine library (a copy elsewhere): the
  // outline opens the document itself and leaves the preparation for the start-up to close.
  void OtherEngineIsNotUsed() {
    const QString copy = FDir.filePath("copy-of-engine.so");
    QVERIFY(QFile::copy(QStringLiteral(OLV_ENGINE_PATH), copy));
    TVSK_DllWrapper other(copy.toStdString());
    PrepareOnThread(FSample, &other);
    QCOMPARE(OpenAndList(FSample), QStringList({"Last", " Deep", "  Deeper", "Alpha"}));
    std::optional<TOutlinePreload::TPrepared> left = TOutlinePreload::Take();
    QVERIFY(left && left->Document != 0);
    other.vsk_close(left->Document);
  }

  void NothingAnnouncedNothingTaken() { QVERIFY(!TOutlinePreload::Take()); }
};

QTEST_MAIN(TOutlinePreloadTest)
#include "TOutlinePreload_qtest.moc"
