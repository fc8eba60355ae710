#include <QDir>
#include <QFile>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <stdexcept>

#include "support/AppTestSupport.h"
#include "EMyLocaleException.h"
#include "MsgBox.h"
#include "TMainForm.h"
#include "TMyTreeView.h"
#include "TViewerApplication.h"
#include "__TViewerOptions.h"

namespace {

std::unique_ptr<TMainForm> NewForm(const QStringList &parameters = {},
                                   const QString &engineFolder = QStringLiteral(OLV_BIN_DIR)) {
  TMainForm::TSetup setup;
  setup.engineFolder = engineFolder;
  setup.parameters = parameters;
  return std::make_unique<TMainForm>(setup);
}

// Throws from its event handler, as a failing command would.
class TThrower : public QObject {
 public:
  bool event(QEvent *event) override {
    if (event->type() == QEvent::User)
      throw EMyLocaleException("TMyStream.ReadErr", "Fails to read 'a.olv'", "TMyStream::Read()",
                               "size = 4", "The file may be damaged.");
    return QObject::event(event);
  }
};

}  // namespace

class TMainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // Every case starts as a new user.
    QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively();
    QVERIFY(FDir.isValid());
    FDocument = FDir.filePath("sample.olv");
    if (!QFile::exists(FDocument))
      QVERIFY(MakeDocument(FDocument, {"Alpha", "Alpha\\Child", "Beta"}));
  }

  void documentOnCommandLineOpens() {
    auto form = NewForm({FDocument});
    QTRY_COMPARE(form->DocumentPath(), FDocument);
    QCOMPARE(form->MyTreeView1->topLevelItemCount(), 2);
    QCOMPARE(form->windowTitle(), FDocument + " - Arbora Viewer");
  }

  void lastDocumentAtStartUp_data() {
    QTest::addColumn<bool>("loadLastFile");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<bool>("opens");
    QTest::newRow("LoadLastFile set") << true << QStringList() << true;
    QTest::newRow("LoadLastFile off") << false << QStringList() << false;
    QTest::newRow("a parameter naming no file") << true << QStringList{"/no/such.olv"} << false;
    QTest::newRow("only /view") << true << QStringList{"/view"} << false;
  }
  void lastDocumentAtStartUp() {
    QFETCH(bool, loadLastFile);
    QFETCH(QStringList, parameters);
    QFETCH(bool, opens);
    __TViewerOptions options;
    options.SetLoadLastFile(loadLastFile);
    options.AddDocHistory(FDocument, QString());
    auto form = NewForm(parameters);
    QCoreApplication::processEvents();
    QCOMPARE(form->DocumentPath(), opens ? FDocument : QString());
  }

  void missingEngineEndsWithItsMessage() {
    QTemporaryDir empty;
    MyTools::TMsgBoxRecorder boxes;
    QCOMPARE(TViewerApplication::Run({}, empty.path()), 1);
    QCOMPARE(boxes.Texts(),
             QStringList{"Fails to load '" + QDir::toNativeSeparators(empty.filePath("vsk.so")) + "'"});
  }

  void tooOldEngineWarnsAndGoesOn() {
    QTemporaryDir folder;
    QVERIFY(QFile::copy(QStringLiteral(OLV_OLD_ENGINE_PATH), folder.filePath("vsk.so")));
    MyTools::TMsgBoxRecorder boxes;
    auto form = NewForm({}, folder.path());
    QCOMPARE(boxes.Texts(), QStringList{"Incorrect VSK.DLL version detected!"});
    QVERIFY(form->Engine());
  }

  void areaShortcutsNeedExactModifiers_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("area");  // the area that toggles, empty for none
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    QTest::newRow("Ctrl+0") << int(Qt::Key_0) << ctrl << "outline";
    QTest::newRow("Ctrl+Shift+0") << int(Qt::Key_0) << (ctrl | shift) << "";
    QTest::newRow("Ctrl+Alt+0") << int(Qt::Key_0) << (ctrl | alt) << "";
    QTest::newRow("0") << int(Qt::Key_0) << 0 << "";
    QTest::newRow("Ctrl+7") << int(Qt::Key_7) << ctrl << "foundlist";
    QTest::newRow("Ctrl+8") << int(Qt::Key_8) << ctrl << "attachment";
    QTest::newRow("Ctrl+Shift+8") << int(Qt::Key_8) << (ctrl | shift) << "";
    QTest::newRow("Ctrl+9") << int(Qt::Key_9) << ctrl << "itemlink";
    QTest::newRow("Meta+Ctrl+9") << int(Qt::Key_9) << (ctrl | int(Qt::MetaModifier)) << "";
  }
  void areaShortcutsNeedExactModifiers() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, area);
    auto form = NewForm();
    form->show();
    auto areas = [&form] {
      return QList<bool>{form->OutlineAreaVisible(), form->FoundListAreaVisible(),
                         form->AttachmentAreaVisible(), form->ItemLinkAreaVisible()};
    };
    const QList<bool> before = areas();
    QTest::keyClick(form->MyTreeView1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QList<bool> expected = before;
    const QStringList names{"outline", "foundlist", "attachment", "itemlink"};
    if (!area.isEmpty()) expected[names.indexOf(area)] = !expected[names.indexOf(area)];
    QCOMPARE(areas(), expected);
  }

  void commandShortcutsNeedExactModifiers_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("handled");
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    QTest::newRow("Ctrl+Shift+O") << int(Qt::Key_O) << (ctrl | shift) << false;
    QTest::newRow("Shift+F3") << int(Qt::Key_F3) << shift << false;
    QTest::newRow("Ctrl+Shift+F3") << int(Qt::Key_F3) << (ctrl | shift) << false;
    QTest::newRow("F3") << int(Qt::Key_F3) << 0 << true;
    QTest::newRow("Ctrl+F3") << int(Qt::Key_F3) << ctrl << true;
    QTest::newRow("F9") << int(Qt::Key_F9) << 0 << true;
    QTest::newRow("Alt+F9") << int(Qt::Key_F9) << alt << false;
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << ctrl << true;
    QTest::newRow("Ctrl+Alt+F") << int(Qt::Key_F) << (ctrl | alt) << false;
    QTest::newRow("keypad Ctrl+0") << int(Qt::Key_0) << (ctrl | int(Qt::KeypadModifier)) << true;
  }
  void commandShortcutsNeedExactModifiers() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, handled);
    auto form = NewForm();
    QCOMPARE(form->FormShortCut(key, Qt::KeyboardModifiers(modifiers)), handled);
  }

  void escapeRequestsSearchCancelAndPassesOn() {
    auto form = NewForm();
    QVERIFY(!form->FormShortCut(Qt::Key_Escape, Qt::ShiftModifier));
    QVERIFY(form->SearchCancelRequested());
  }

  void placementRoundTripKeepsNormalBoundsOfMaximisedWindow() {
    QPoint position;
    QSize size;
    {
      auto form = NewForm();
      form->show();
      form->move(40, 50);
      form->resize(520, 410);
      QCoreApplication::processEvents();
      position = form->pos();
      size = form->size();
    }  // shutdown closes the document, which stores the placement
    __TViewerOptions options;
    const __TFormPlacement normal{position.x(), position.y(), size.width(), size.height(), 0};
    QCOMPARE(options.MainFormPlacement(), normal);
    {
      auto form = NewForm();
      QCOMPARE(form->pos(), position);
      QCOMPARE(form->size(), size);
      form->showMaximized();
      QTRY_VERIFY(form->isMaximized());
    }
    __TFormPlacement maximised = normal;
    maximised.State = 2;
    QCOMPARE(options.MainFormPlacement(), maximised);
    auto form = NewForm();
    QVERIFY(form->windowState() & Qt::WindowMaximized);
  }

  void areasFollowTheirOptionsAtStartUp() {
    __TViewerOptions options;
    options.SetAttachAreaVisible(true);
    auto form = NewForm();
    QVERIFY(form->AttachmentAreaVisible());
    QVERIFY(!form->ItemLinkAreaVisible());
    QVERIFY(!form->FoundListAreaVisible());
    form->Menu_AttachmentAreaClick();
    QVERIFY(!options.AttachAreaVisible());
    form->Menu_ItemLinkAreaClick();
    QVERIFY(options.LinkAreaVisible());
  }

  void emptyHintShowsTheBannerWhenIdle() {
    auto form = NewForm();
    QStatusTipEvent tip(QStringLiteral("Close current document"));
    QCoreApplication::sendEvent(form.get(), &tip);
    QCOMPARE(form->Panel_Status->HintLine(), QStringLiteral("  Close current document"));
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(form.get(), &none);
    QCOMPARE(form->Panel_Status->HintLine(), QString());
    form->AppIdle();
    QCOMPARE(form->Panel_Status->HintLine(), "  " + TMainForm::IdleBanner());
  }

  void localeExceptionShowsItsMessageAlone_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("EMyLocaleException") << 0 << "Fails to read 'a.olv'";
    QTest::newRow("other exception") << 1 << "boom";
    QTest::newRow("internal failure") << 2 << "An internal error occurred.";
  }
  void localeExceptionShowsItsMessageAlone() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    MyTools::TMsgBoxRecorder boxes;
    std::exception_ptr error;
    if (kind == 0)
      error = std::make_exception_ptr(
          EMyLocaleException("TMyStream.ReadErr", text, "TMyStream::Read()", "size = 4", "x"));
    else if (kind == 1)
      error = std::make_exception_ptr(std::runtime_error("boom"));
    else
      error = std::make_exception_ptr(1);
    TViewerApplication::HandleException(error);
    QCOMPARE(boxes.Texts(), QStringList{text});
  }

  void exceptionInAnEventHandlerIsShownAndTheLoopGoesOn() {
    MyTools::TMsgBoxRecorder boxes;
    TThrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(boxes.Texts(), QStringList{"Fails to read 'a.olv'"});
  }

  void toExeReportsAndCloses() {
    MyTools::TMsgBoxRecorder boxes;
    auto form = NewForm({"/toexe", FDocument});
    form->show();
    QTRY_VERIFY(!form->isVisible());
    QCOMPARE(boxes.Count(), 1);
    QVERIFY(boxes.Texts().first().contains("not available"));
    QCOMPARE(form->DocumentPath(), QString());
  }

  void shutdownRemovesRunTempFiles() {
    const QString path = FDir.filePath("extracted-engine");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    auto form = NewForm({FDocument});
    QTRY_COMPARE(form->DocumentPath(), FDocument);
    form->AddRunTempFile(path);
    form.reset();
    QVERIFY(!QFile::exists(path));
    // The document was closed first: it heads the history.
    QCOMPARE(__TViewerOptions().LastDocument(), FDocument);
  }

 private:
  QTemporaryDir FDir;
  QString FDocument;
};

int main(int argc, char **argv) {
  TViewerApplication application(argc, argv);
  TMainFormTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "TMainForm_qtest.moc"
