// The search in a real main window on real documents: step mode through the text pane and the
// outline, found-list mode into the found list pane, Escape, and rows that a reload left behind.
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include "MsgBox.h"
#include "RxFindDialog.h"
#include "RxRichEdit.h"
#include "TFrame_Attachment.h"
#include "TFrame_FoundList.h"
#include "TFrame_RTFViewer.h"
#include "TMainForm.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TTestDocument.h"
#include "TVSK_DllWrapper.h"
#include "TViewerApplication.h"
#include "TWebEngineModule.h"
#include "__TViewerOptions.h"

namespace {

QByteArray Rtf(const QByteArray &text) { return "{\\rtf1\\ansi " + text + "\\par}"; }

}  // namespace

class TMainSearchTest : public QObject {
  Q_OBJECT

 private:
  TVSK_DllWrapper Dll{OLV_ENGINE_PATH};
  QTemporaryDir Dir;
  QString Doc;
  std::unique_ptr<TMainForm> Form;

  QTreeWidgetItem *Node(const char *item) {
    return Form->Outline()->FindNodeByPath(QString::fromLatin1(TTestDocument::ItemPath(item)));
  }
  void Settings(const QString &text, bool foundList, bool below = true) {
    __TViewerOptions options;
    options.SetSearchHistory(0, text);
    options.SetSearchFoundList(foundList);
    options.SetSearchBelow(below);
  }

 private slots:
  void initTestCase() {
    // Items whose files are pages show them in the browser pane, whose module lies beside the
    // viewer.
    TWebEngineModule::SetFolder(OLV_BIN_DIR);
    Doc = Dir.filePath("search.olv");
    TTestDocument d(Dll, Doc);
    d.AddItem("A", "Alpha");
    QVERIFY(d.AddFile("A", "_~_~_notes.rtf", Rtf("one needle, two needle, three needle")));
    d.AddItem("B", "Beta");
    d.AddItem("C", "needle in the title");
    d.AddItem("D", "Delta");
    QVERIFY(d.AddFile("D", "needle.txt", "x"));
    QVERIFY(d.AddFile("D", "body.txt", "the needle inside"));
    QVERIFY(d.Finish());
  }

  void init() {
    TMainForm::TSetup setup;
    setup.engineFolder = QStringLiteral(OLV_BIN_DIR);
    setup.listen = false;
    Form = std::make_unique<TMainForm>(setup);
    QVERIFY(Form->OpenDocument(Doc));
    // Every test starts at the first item, whichever item the previous one left selected.
    Form->MyTreeView1->setCurrentItem(Node("A"));
  }
  void cleanup() { Form.reset(); }

  // Find Next inside a note goes from match to match, then on to the next matching item.
  void stepModeThroughTheNoteAndOn() {
    Settings("NEEDLE", false);
    MyTools::TMsgBoxRecorder boxes;
    Form->MyTreeView1->setCurrentItem(Node("A"));
    TRxRichEdit *edit = Form->Frame_RTFViewer->RxRichEdit1;
    QList<int> starts;
    for (int i = 0; i < 3; ++i) {
      QVERIFY(Form->Search()->SearchAndLocate());
      QCOMPARE(Form->MyTreeView1->currentItem(), Node("A"));
      QCOMPARE(edit->SelText(), QStringLiteral("needle"));
      starts << edit->SelStart();
    }
    QVERIFY(starts[0] < starts[1] && starts[1] < starts[2]);
    QVERIFY(Form->Search()->SearchAndLocate());
    QCOMPARE(Form->MyTreeView1->currentItem(), Node("C"));  // by its title
    QVERIFY(Form->Search()->SearchAndLocate());
    QCOMPARE(Form->MyTreeView1->currentItem(), Node("D"));
    QCOMPARE(Form->Search()->CurrentHit().Files.size(), 2);  // name and content, once each
    QVERIFY(!Form->Search()->SearchAndLocate());
    QCOMPARE(boxes.Texts(), QStringList{"Search for 'NEEDLE' not found."});
    // Upward from D's start: C, then the last match of A's note.
    Settings("NEEDLE", false, false);
    QVERIFY(Form->Search()->SearchAndLocate());
    QCOMPARE(Form->MyTreeView1->currentItem(), Node("C"));
    QVERIFY(Form->Search()->SearchAndLocate());
    QCOMPARE(Form->MyTreeView1->currentItem(), Node("A"));
    QCOMPARE(edit->SelStart(), starts[2]);
  }

  void foundListAndOutOfDate() {
    Settings("needle", true);
    Form->Search()->StartSearch();
    QVERIFY(Form->FoundListAreaVisible());
    TFrame_FoundList *list = Form->Search()->FoundListIfMade();
    QVERIFY(list);
    QCOMPARE(list->RowCount(), 3);
    QCOMPARE(list->Model()->index(0, 3).data().toString(), QStringLiteral("3"));
    QCOMPARE(list->Model()->index(1, 2).data().toString(), QStringLiteral("Yes"));
    QCOMPARE(list->Model()->index(2, 4).data().toString(), QStringLiteral("2"));
    list->Menu_SeekNextClick();
    list->Menu_SeekNextClick();
    QCOMPARE(Form->MyTreeView1->currentItem(), Node("A"));
    QCOMPARE(Form->Frame_RTFViewer->RxRichEdit1->SelText(), QStringLiteral("needle"));
    QCOMPARE(list->Model()->index(0, 6).data().toString(), QStringLiteral("OK."));
    // Another program removes D; after a reload its row is out of date.
    Form->MyTreeView1->setCurrentItem(Node("A"));
    Form->CloseDocument();
    {
      vsk_handle doc = Dll.vsk_open_ex(QFile::encodeName(Doc).constData(), VSK_MODE_READWRITE, nullptr, 0);
      QVERIFY(doc);
      QVERIFY(Dll.vsk_mark_removed(doc, TTestDocument::ItemPath("D").constData(), 1));
      Dll.vsk_close(doc);
    }
    QVERIFY(Form->OpenDocument(Doc));
    QCOMPARE(list->RowCount(), 0);  // closing empties the list
    Form->Search()->StartSearch();
    QCOMPARE(list->RowCount(), 2);
    // A row made before the reload, found again by its path only.
    __TFoundNode stale;
    stale.FoundPath = QString::fromLatin1(TTestDocument::ItemPath("D"));
    QVERIFY(list->AddFoundNode(stale, "Delta", "needle"));
    list->ListView2->setCurrentIndex(list->Model()->index(2, 0));
    list->Menu_GoClick();
    QCOMPARE(list->Model()->index(2, 6).data().toString(), QStringLiteral("Out-of-date!"));
    {
      vsk_handle doc = Dll.vsk_open_ex(QFile::encodeName(Doc).constData(), VSK_MODE_READWRITE, nullptr, 0);
      QVERIFY(doc);
      QVERIFY(Dll.vsk_mark_removed(doc, TTestDocument::ItemPath("D").constData(), 0));
      Dll.vsk_close(doc);
    }
  }

  // A found-list search that finds nothing says so, as step mode does.
  void foundListFindsNothing() {
    Settings("needle", true);
    MyTools::TMsgBoxRecorder boxes;
    Form->MyTreeView1->setCurrentItem(Node("D"));  // the last item, searching down
    Form->Search()->StartSearch();
    QCOMPARE(Form->Search()->FoundListIfMade()->RowCount(), 0);
    QCOMPARE(boxes.Texts(), QStringList{"Search for 'needle' not found."});
  }

  // A hit on files while the attachment area is hidden shows the area with the item's files,
  // the matched ones selected, from step mode and from the found list alike.
  void fileHitWithTheAttachmentAreaHidden() {
    for (bool foundList : {false, true}) {
      Settings("needle", foundList);
      Form->SetAttachmentArea(false);
      Form->MyTreeView1->setCurrentItem(Node("C"));
      if (foundList) {
        Form->Search()->StartSearch();
        TFrame_FoundList *list = Form->Search()->FoundListIfMade();
        QCOMPARE(list->RowCount(), 1);
        list->ListView2->setCurrentIndex(list->Model()->index(0, 0));
        list->Menu_GoClick();
      } else {
        QVERIFY(Form->Search()->SearchAndLocate());
      }
      QCOMPARE(Form->MyTreeView1->currentItem(), Node("D"));
      QVERIFY(Form->AttachmentAreaVisible());
      QCOMPARE(Form->Frame_Attachment->RowCount(), 2);
      QCOMPARE(Form->Frame_Attachment->SelectedRows(), (QList<int>{0, 1}));
    }
  }

  // Escape waiting when the search starts: "Cancel searching ?" after the first item; Yes ends
  // the search with the rows so far.
  void escapeStopsTheFoundList() {
    Settings("needle", true);
    MyTools::TMsgBoxRecorder boxes(MyTools::ButtonYes);
    QCoreApplication::postEvent(Form.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    Form->Search()->StartSearch();
    QCOMPARE(boxes.Texts(), QStringList{"Cancel searching ?"});
    QCOMPARE(Form->Search()->FoundListIfMade()->RowCount(), 1);
  }

  // Hiding the found list during a search asks; No shows it again and the search goes on.
  void hidingTheListAsks() {
    Settings("needle", true);
    MyTools::TMsgBoxRecorder boxes(MyTools::ButtonNo);
    Form->Search()->FoundList()->LocateFoundEntry = nullptr;
    connect(Form->Search()->FoundList()->Model(), &QAbstractItemModel::rowsInserted, this,
            [this] { Form->SetFoundListArea(false); }, Qt::SingleShotConnection);
    Form->Search()->StartSearch();
    QCOMPARE(boxes.Texts(), QStringList{"Cancel searching ?"});
    QVERIFY(Form->FoundListAreaVisible());
    QCOMPARE(Form->Search()->FoundListIfMade()->RowCount(), 3);
  }

  void rewindQuestionFromTheLastItem() {
    Settings("Alpha", false);
    __TViewerOptions().SetSearchWrap(true);
    MyTools::TMsgBoxRecorder boxes(MyTools::ButtonYes);
    Form->MyTreeView1->setCurrentItem(Node("D"));
    QVERIFY(Form->Search()->SearchAndLocate());
    QCOMPARE(boxes.Texts(), QStringList{"Search below for 'Alpha' not found. Do you want to rewind "
                                        "and go on searching?"});
    QCOMPARE(Form->MyTreeView1->currentItem(), Node("A"));
    __TViewerOptions().SetSearchWrap(false);
  }
};

int main(int argc, char **argv) {
  // The viewer's own application object: it prepares what the browser pane needs.
  TViewerApplication application(argc, argv);
  TMainSearchTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "TMainSearch_webtest.moc"
