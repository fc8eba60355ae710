/*
 * Tests the life of a document in the outline: opening, listing its items and files, finding nodes
 * by path, remembering the last item, and closing. The cases write real documents through the
 * engine, open them in a tree without a main window, and read results from the tree, the stored
 * options and a host that records each request. Closing is where most state meets: it saves the
 * selected item to the history, empties the tree, deletes temporary files and tells the host to
 * clear its panes. The history is then used by the next open to select the same item again.
 */
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "IOutlineHost.h"
#include "OutlineLines.h"
#include "MsgBox.h"
#include "TDlgBox_GetPasswd.h"
#include "TFindEntries.h"
#include "TMyTreeView.h"
#include "TNodeData.h"
#include "TOutline.h"
#include "TVSK_DllWrapper.h"
#include "__TViewerOptions.h"
#include "TTestDocument.h"

namespace {

// A window that records what the outline asked of it.
class TRecordingHost : public IOutlineHost {
 public:
  // Kept in the order of arrival, so a case can check the sequence and not just the presence of a
  // call.
  QStringList Calls;
  QString Caption;
  QString ApplicationTitle;
  // With its default value nobody else holds the file, so an open goes ahead.
  TOtherHolders Holders;
  // Answers as if the user had cancelled, so a protected document fails to open without a dialog
  // coming up.
  vsk_password_callback Password = &IOutlineHost::CancelledPasswordPrompt;
  int DeletedNodes = 0;

  TOtherHolders FindOtherHolders(const QString &) override { return Holders; }
  vsk_password_callback PasswordCallback() override { return Password; }
  void SetDocumentCaption(const QString &caption, const QString &title) override {
    Caption = caption;
    ApplicationTitle = title;
  }
  void LoadFolderLinks() override { Calls << "LoadFolderLinks"; }
  void LoadNodeIcons() override { Calls << "LoadNodeIcons"; }
  void NodeDeleted(QTreeWidgetItem *) override { ++DeletedNodes; }
  void ResetPanes() override { Calls << "ResetPanes"; }
  void ClearPackageInfo() override { Calls << "ClearPackageInfo"; }
  void ClearVisitHistory() override { Calls << "ClearVisitHistory"; }
  void DropNodeIcons() override { Calls << "DropNodeIcons"; }
  void ClearFoundList() override { Calls << "ClearFoundList"; }
  void DocumentClosed() override { Calls << "DocumentClosed"; }
};

// The literal outlives the call, as the engine reads the password after the return.
const char *VSKCALL OpenSesame(const char *, const char *, int32_t) {
  return "open sesame";
}

}  // namespace

class TOutlineTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> Dir;
  std::unique_ptr<TVSK_DllWrapper> Dll;
  std::unique_ptr<TMyTreeView> Tree;
  std::unique_ptr<__TViewerOptions> Options;
  std::unique_ptr<TRecordingHost> Host;
  // The underscore keeps the name apart from the function Outline(tree), which the cases call to
  // list the tree. A member of that name would hide it inside this class.
  std::unique_ptr<TOutline> Outline_;

  QString DocPath(const QString &name) const { return Dir->filePath(name); }

  // A document with every shape the loading must handle.
  QString MakeSample(const QString &name = "sample.olv") {
    // The first failed step stops the rest, and the empty result then makes the calling case fail.
    const QString path = DocPath(name);
    TTestDocument doc(*Dll, path);
    bool ok = doc.IsOpen();
    ok = ok && doc.AddItem("Zeta", "Last letter first");
    ok = ok && doc.AddItem("Zeta\\untitled");  // no hint
    ok = ok && doc.AddItem("Zeta\\untitled\\deep", "Deep");
    // Only the parent is marked as removed. The child carries no mark and is hidden because its
    // parent is.
    ok = ok && doc.AddItem("Gone", "Removed item", VSK_ATTR_REMOVED);
    ok = ok && doc.AddItem("Gone\\child", "Child of removed");
    ok = ok && doc.AddItem("Alpha", "Alpha");
    ok = ok && doc.AddItem("Alpha\\Same", "Same");
    // These names probe the rule for hiding notes files. A name is hidden when it begins with
    // _~_~_notes.rtf in any letter case, even with more text behind it, but not when that text
    // only occurs further on, as in a_~_~_notes.rtf.
    ok = ok && doc.AddFile("Alpha", "_~_~_notes.rtf", "{\\rtf1 note}");
    ok = ok && doc.AddFile("Alpha", "_~_~_NOTES.RTF.bak");
    ok = ok && doc.AddFile("Alpha", "readme.txt");
    ok = ok && doc.AddFile("Alpha", "a_~_~_notes.rtf");
    ok = ok && doc.AddFile("Alpha", "old.txt", "x", 0, VSK_ATTR_REMOVED);
    ok = ok && doc.AddFile("Zeta", "_~_~_Notes.Rtf");
    ok = ok && doc.Finish();
    return ok ? path : QString();
  }

  QStringList EnumFileNames(const QString &item, bool showRemoved) {
    TFindEntries entries;
    const int32_t count = Outline_->EnumFiles(QString::fromUtf8(TTestDocument::ItemPath(item)),
                                              &entries, showRemoved);
    QStringList names;
    for (const auto &e : entries.FileNames) names << e.Text;
    // A count that differs from the list is added as an extra entry. An unknown item returns -1
    // with no names, so the result is the single entry "count=-1".
    if (count != names.size()) names << QString("count=%1").arg(count);
    return names;
  }

 private slots:
  void init() {
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
    Dll = std::make_unique<TVSK_DllWrapper>(OLV_ENGINE_PATH);
    Tree = std::make_unique<TMyTreeView>();
    Options = std::make_unique<__TViewerOptions>();
    Host = std::make_unique<TRecordingHost>();
    Outline_ = std::make_unique<TOutline>(Tree.get(), Options.get(), Host.get());
    Outline_->SetEngine(Dll.get());
  }

  void cleanup() {
    // Must come before the history is cleared, because closing writes an entry. It also still
    // needs the host, the tree and the engine.
    Outline_->CloseDocument();
    Outline_.reset();
    Tree.reset();
    Host.reset();
    Options->ClearDocHistory();
    // Put back while the options object still exists, so that a case which changed them does not
    // alter the next one.
    Options->SetShowRemovedEntries(false);
    Options->SetShowDefaultFile(false);
    Options->SetLocateLastNode(true);
    Options.reset();
    Dll.reset();
    Dir.reset();
  }

  void loadsTheWholeTreeInTheEngineOrder() {
    const QString path = MakeSample();
    QVERIFY(!path.isEmpty());
    MyTools::TMsgBoxRecorder boxes;
    QVERIFY(Outline_->OpenDocument(path));
    QCOMPARE(boxes.Count(), 0);
    // Each leading blank is one level. The order is that of insertion, Zeta before Alpha, and the
    // removed item is missing together with its child.
    QCOMPARE(Outline(Tree.get()),
             QStringList({"Last letter first", " new item", "  Deep", "Alpha", " Same"}));
    QTreeWidgetItem *untitled = Tree->topLevelItem(0)->child(0);
    QCOMPARE(TOutlineNode::DataOf(untitled)->Name, QString("untitled"));
    // "new item" is only what the tree displays. The stored title stays empty, so the substitute
    // text does not pass for a real title.
    QCOMPARE(TOutlineNode::DataOf(untitled)->Title, QString());
    // Paths are built from item names, not from the titles shown, and end with a backslash. A null
    // node stands for the root above all items.
    QCOMPARE(TOutline::ItemPath(untitled->child(0)),
             QString("\\Organizer\\data\\Zeta\\untitled\\deep\\"));
    QCOMPARE(TOutline::ItemPath(nullptr), QString("\\Organizer\\data\\"));
    QCOMPARE(Host->Caption, path + " - Arbora Viewer");
    QCOMPARE(Host->ApplicationTitle, QString("sample"));
    QVERIFY(Host->Calls.contains("LoadFolderLinks") && Host->Calls.contains("LoadNodeIcons"));
  }

  void showsRemovedItemsWithTheirSubtreesOnlyWhenAsked() {
    const QString path = MakeSample();
    Options->SetShowRemovedEntries(true);
    QVERIFY(Outline_->OpenDocument(path));
    // Removed items keep their place in the order, so this one stands between Zeta and Alpha.
    QTreeWidgetItem *gone = Tree->topLevelItem(1);
    QCOMPARE(gone->text(0), QString("Removed item"));
    QCOMPARE(TOutlineNode::DataOf(gone)->Attributes, VSK_ATTR_REMOVED);
    QCOMPARE(gone->child(0)->text(0), QString("Child of removed"));

    // Reloading one subtree reads the option afresh.
    Options->SetShowRemovedEntries(false);
    QTreeWidgetItem *zeta = Tree->topLevelItem(0);
    // Reloads only what is below Zeta. The removed item is on the top level and therefore stays
    // until the whole tree is loaded by the call with nullptr, which brings three top-level items
    // down to two.
    QVERIFY(Outline_->LoadItems(zeta));
    QCOMPARE(zeta->childCount(), 1);
    QVERIFY(Outline_->LoadItems(nullptr));
    QCOMPARE(Tree->topLevelItemCount(), 2);
  }

  void findNodeByPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("found");  // item path of the node found, empty for none
    const QString root = "\\Organizer\\data\\";
    QTest::newRow("exact") << root + "Zeta\\untitled\\deep\\" << root + "Zeta\\untitled\\deep\\";
    QTest::newRow("other case") << root + "zETA\\UNTITLED\\" << root + "Zeta\\untitled\\";
    QTest::newRow("no trailing backslash") << root + "Alpha" << root + "Alpha\\";
    // Zeta and untitled match and gone does not, so the walk ends at untitled. The part more is
    // not looked at.
    QTest::newRow("deepest existing ancestor")
        << root + "Zeta\\untitled\\gone\\more\\" << root + "Zeta\\untitled\\";
    // The walk stops at the empty part between the two backslashes, although untitled would be
    // found behind it.
    QTest::newRow("empty part ends the walk") << root + "Zeta\\\\untitled\\" << root + "Zeta\\";
    QTest::newRow("twins differing in case: first")
        << root + "Alpha\\SAME\\" << root + "Alpha\\Same\\";
    QTest::newRow("root only") << root << QString();
    // The very first part fails, so there is no ancestor to fall back on, even though Zeta exists.
    QTest::newRow("unknown top level") << root + "Nowhere\\Zeta\\" << QString();
    // The search runs over the nodes in the tree, not over the document, so a hidden item counts
    // as absent.
    QTest::newRow("hidden removed item") << root + "Gone\\" << QString();
    QTest::newRow("short path") << "\\Organizer" << QString();
    QTest::newRow("empty") << QString() << QString();
  }

  void findNodeByPath() {
    QFETCH(QString, path);
    QFETCH(QString, found);
    QVERIFY(Outline_->OpenDocument(MakeSample()));
    // The engine keeps names unique without regard to case; a twin differing in case can only
    // come from elsewhere, so it is put in by hand.
    Tree->topLevelItem(1)->addChild(new TOutlineNode({"SAME", "twin", 0}));
    QTreeWidgetItem *node = Outline_->FindNodeByPath(path);
    // ItemPath(nullptr) returns the root path, so a null result is turned into an empty string
    // here. Otherwise a failed search would look like the root.
    QCOMPARE(node ? TOutline::ItemPath(node) : QString(), found);
  }

  void enumFilesHidesTheNotesFileUnlessAsked() {
    QVERIFY(Outline_->OpenDocument(MakeSample()));
    // Both names that begin with the notes name are left out, and old.txt is missing because it is
    // marked as removed.
    QCOMPARE(EnumFileNames("Alpha", false), QStringList({"readme.txt", "a_~_~_notes.rtf"}));
    QCOMPARE(EnumFileNames("Alpha", true),
             QStringList({"readme.txt", "a_~_~_notes.rtf", "old.txt"}));
    // Zeta holds only a notes file, spelt in other letter case, so its list is empty. That is a
    // count of 0, unlike the -1 of an unknown item.
    QCOMPARE(EnumFileNames("Zeta", false), QStringList());
    QCOMPARE(EnumFileNames("Zeta\\untitled", false), QStringList());
    QCOMPARE(EnumFileNames("Nowhere", false), QStringList({"count=-1"}));

    // This option brings back the notes files only. old.txt depends on the separate showRemoved
    // argument and stays hidden.
    Options->SetShowDefaultFile(true);
    QCOMPARE(EnumFileNames("Alpha", false), QStringList({"_~_~_notes.rtf", "_~_~_NOTES.RTF.bak",
                                                         "readme.txt", "a_~_~_notes.rtf"}));
    QCOMPARE(EnumFileNames("Zeta", false), QStringList({"_~_~_Notes.Rtf"}));
  }

  void itemExistsReportsAVanishedFolder() {
    QVERIFY(Outline_->OpenDocument(MakeSample()));
    MyTools::TMsgBoxRecorder boxes;
    QTreeWidgetItem *alpha = Outline_->FindNodeByPath("\\Organizer\\data\\Alpha\\");
    QVERIFY(Outline_->ItemExists(alpha));
    TOutlineNode::DataOf(alpha)->Name = "Vanished";  // as if another program had renamed it
    QVERIFY(!Outline_->ItemExists(alpha));
    QCOMPARE(boxes.Count(), 1);
    QVERIFY(!boxes.Boxes()[0].text.isEmpty());
    QCOMPARE(boxes.Boxes()[0].icon, QMessageBox::Critical);
  }

  void openFailures_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("not a document") << "text";
    QTest::newRow("damaged document") << "damaged";
    QTest::newRow("empty file") << "empty";
  }

  void openFailures() {
    QFETCH(QString, kind);
    QString path = DocPath("bad.olv");
    if (kind == "text") {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("This is a letter, not an outline.\n");
    } else if (kind == "empty") {
      QFile f(path);
      // Opening for writing is enough to create the file with no content.
      QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == "damaged") {
      // A real document is cut to a third and its first 256 bytes are overwritten, so both its
      // beginning and its length are wrong.
      path = MakeSample("damaged.olv");
      QFile f(path);
      QVERIFY(f.open(QIODevice::ReadWrite));
      const QByteArray bytes = f.readAll();
      // readAll leaves the position at the end. Writing from the start replaces only the first
      // third, and resize then cuts off the rest.
      f.seek(0);
      QByteArray damaged = bytes.left(bytes.size() / 3);
      for (int i = 0; i < 256 && i < damaged.size(); ++i) damaged[i] = char(0xA5 ^ i);
      f.write(damaged);
      f.resize(damaged.size());
    }
    // A missing file changes nothing; any other failed open has closed the open document.
    QVERIFY(Outline_->OpenDocument(MakeSample()));

    MyTools::TMsgBoxRecorder boxes;
    QVERIFY(!Outline_->OpenDocument(path));
    QCOMPARE(boxes.Count(), 1);
    const QString text = boxes.Boxes()[0].text;
    QCOMPARE(boxes.Boxes()[0].icon, QMessageBox::Critical);
    // A missing file is noticed before the open document is closed, so the handle stays valid. The
    // other kinds fail only afterwards, which leaves no handle, no nodes and no path.
    if (kind == "missing") {
      QCOMPARE(text, "File doesn't exist '" + path + "'");
      QVERIFY(Outline_->Document() != 0);
    } else {
      QVERIFY2(!text.isEmpty() && !text.startsWith("File doesn't exist"), qPrintable(text));
      QCOMPARE(Outline_->Document(), vsk_handle(0));
      QCOMPARE(Tree->topLevelItemCount(), 0);
      QVERIFY(Outline_->DocumentPath().isEmpty());
    }
  }

  void reopeningTheOpenDocumentReloadsAndReselects() {
    const QString path = MakeSample();
    QVERIFY(Outline_->OpenDocument(path));
    // This selection is what the reopening has to carry over. Closing stores it in the history and
    // the following open looks it up there.
    Tree->setCurrentItem(Outline_->FindNodeByPath("\\Organizer\\data\\Zeta\\untitled\\deep\\"));
    Host->Holders = {};  // this window is never among the other holders
    QVERIFY(Outline_->OpenDocument(path));
    QVERIFY(Outline_->Document() != 0);
    QCOMPARE(Outline(Tree.get()).size(), 5);
    QCOMPARE(TOutline::ItemPath(Tree->currentItem()),
             QString("\\Organizer\\data\\Zeta\\untitled\\deep\\"));
    // An entry is the document path, the separator <::> and the item path.
    QCOMPARE(Options->DocHistory(0), path + "<::>\\Organizer\\data\\Zeta\\untitled\\deep\\");
  }

  void rememberedItemOfAChangedDocumentSelectsItsDeepestAncestor() {
    const QString path = MakeSample();
    // The stored path differs in letter case and goes deeper than the document does. zeta and
    // Untitled match, Gone does not exist below them, so untitled is selected.
    Options->AddDocHistory(path, "\\Organizer\\data\\zeta\\Untitled\\Gone\\Further\\");
    QVERIFY(Outline_->OpenDocument(path));
    QCOMPARE(TOutline::ItemPath(Tree->currentItem()),
             QString("\\Organizer\\data\\Zeta\\untitled\\"));

    Outline_->CloseDocument();
    // The history still has an entry, but with this option off it is not used and nothing is
    // selected.
    Options->SetLocateLastNode(false);
    QVERIFY(Outline_->OpenDocument(path));
    QCOMPARE(Tree->currentItem(), nullptr);
  }

  void anotherHolderThatDoesNotShareBlocksTheOpen() {
    const QString path = MakeSample();
    bool raised = false;
    Host->Holders.Unshared = true;
    Host->Holders.BringFirstToTop = [&] { raised = true; };
    // The recorder answers each box with Yes until another default answer is set.
    MyTools::TMsgBoxRecorder boxes(MyTools::ButtonYes);
    QVERIFY(!Outline_->OpenDocument(path));
    QCOMPARE(boxes.Texts(),
             QStringList({"The file was opened within another process. Turn to it now?"}));
    QCOMPARE(boxes.Boxes()[0].icon, QMessageBox::Information);
    // Yes only brings the other window to the front. The open fails with either answer.
    QVERIFY(raised);
    QCOMPARE(Outline_->Document(), vsk_handle(0));

    raised = false;
    boxes.SetDefaultAnswer(MyTools::ButtonNo);
    QVERIFY(!Outline_->OpenDocument(path));
    QVERIFY(!raised);
  }

  void passwordsGoThroughThePasswordPrompt() {
    const QString path = DocPath("locked.olv");
    {
      // The inner block ends the writing object before the outline opens the same file.
      TTestDocument doc(*Dll, path);
      QVERIFY(doc.AddItem("Secret", "Hidden title"));
      QVERIFY(doc.SetPassword("secret"));
      QVERIFY(doc.Finish());
    }
    // A window that does not choose its own callback gets the password prompt.
    IOutlineHost plainHost;
    TOutline outline(Tree.get(), Options.get(), &plainHost);
    outline.SetEngine(Dll.get());
    QStringList prompts;
    QString answer;
    // Stands in for the dialog: an empty answer cancels, any other is typed into the edit field
    // and confirmed.
    const TPasswordDialogHook previous = SetPasswordDialogHook([&](TDlgBox_GetPasswd &dialog) {
      prompts << dialog.windowTitle();
      if (answer.isEmpty()) return int(TDlgBox_GetPasswd::mrCancel);
      dialog.Edit1->setText(answer);
      return int(TDlgBox_GetPasswd::mrOk);
    });
    MyTools::TMsgBoxRecorder boxes;

    QVERIFY(!outline.OpenDocument(path));
    // One cancelled prompt must end the attempt. A second prompt would mean that the open was
    // tried again.
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(boxes.Count(), 1);  // the engine's refusal
    QCOMPARE(outline.Document(), vsk_handle(0));

    answer = "secret";
    QVERIFY(outline.OpenDocument(path));
    QCOMPARE(Outline(Tree.get()), QStringList({"Hidden title"}));
    outline.CloseDocument();
    // The hook refers to local variables of this case by reference, so it must not stay installed
    // after the return.
    SetPasswordDialogHook(previous);
  }

  // An engine whose enumeration fails below \Organizer\data\A\A1\ and that opens only
  // with the password "open sesame".
  void failingEnumerationKeepsTheNodesLoadedSoFar() {
    TVSK_DllWrapper partial(OLV_PARTIAL_ENGINE_PATH);
    Outline_->SetEngine(&partial);
    const QString path = DocPath("any.olv");
    // Creates an empty file, because a path that does not exist is refused before the engine is
    // asked.
    QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    MyTools::TMsgBoxRecorder boxes;

    QVERIFY(!Outline_->OpenDocument(path));  // the default prompt answers as cancelled
    QCOMPARE(boxes.Texts(), QStringList({"Wrong password"}));

    Host->Password = &OpenSesame;
    // The open counts as a success although part of the listing failed. What was loaded so far
    // stays in the tree and no further message appears.
    QVERIFY(Outline_->OpenDocument(path));
    QCOMPARE(Outline(Tree.get()), QStringList({"first", " below A"}));
    QCOMPARE(boxes.Count(), 1);
    QVERIFY(Options->DocHistory(0).isEmpty());  // only a complete load enters the history
    // A direct reload does report the failure, yet leaves the same nodes in place.
    QVERIFY(!Outline_->LoadItems(Tree->topLevelItem(0)));
    QCOMPARE(Outline(Tree.get()), QStringList({"first", " below A"}));
    // The engine object is local to this case, so the document is closed and the outline given the
    // lasting engine before it is destroyed. cleanup would otherwise close through a dead object.
    Outline_->CloseDocument();
    Outline_->SetEngine(Dll.get());
  }

  void closingLeavesNoNodeNoHandleNoTemporaryFile() {
    QVERIFY(Outline_->OpenDocument(MakeSample()));
    Tree->setCurrentItem(Tree->topLevelItem(1));
    const QString temp = DocPath("~zq1F.TMP");
    QFile(temp).open(QIODevice::WriteOnly);
    // From here on the file belongs to the document, and closing the document deletes it.
    Outline_->AddDocTempFile(temp);
    // Drops what the opening recorded, so only the requests made by closing are compared below.
    Host->Calls.clear();
    Host->DeletedNodes = 0;

    Outline_->Menu_CloseClick();
    QCOMPARE(Tree->topLevelItemCount(), 0);
    QCOMPARE(Tree->currentItem(), nullptr);
    QCOMPARE(Outline_->Document(), vsk_handle(0));
    QVERIFY(Outline_->DocumentPath().isEmpty());
    QVERIFY(!QFile::exists(temp));
    QCOMPARE(Outline_->DocTempFileCount(), 0);
    // Zeta, untitled, deep, Alpha and Same: each node is reported once, children included.
    QCOMPARE(Host->DeletedNodes, 5);
    QCOMPARE(Host->Calls, QStringList({"ResetPanes", "ClearPackageInfo", "ClearVisitHistory",
                                       "DropNodeIcons", "ClearFoundList", "DocumentClosed"}));
    QCOMPARE(Host->Caption, QString("Arbora Viewer"));
    QCOMPARE(Host->ApplicationTitle, QString("Arbora Viewer"));
    // The selected item has to be read before the tree is emptied. Alpha was current, so its path
    // ends the entry.
    QVERIFY(Options->DocHistory(0).endsWith("<::>\\Organizer\\data\\Alpha\\"));
    QVERIFY(!Outline_->LoadItems(nullptr));

    // Closing again is harmless and writes no history for "no document".
    Outline_->CloseDocument();
    // A second entry would appear here if the repeated close had written one.
    QVERIFY(Options->DocHistory(1).isEmpty());
  }

  void openDialogOffersTheLastChoiceAgain() {
    const QString path = MakeSample();
    QCOMPARE(TOutline::OpenDialogFilter(),
             QString("Arbora Databases(*.olv;*.exe)|*.olv;*.exe|Any file(*.*)|*.*"));
    QStringList seen;
    auto answer = [&](bool accept, const QString &filter) {
      // Menu_OpenClick does not return while the dialog is open, so the answer is queued first and
      // runs inside the dialog's event loop. accept and filter are copied because they are gone by
      // then.
      QTimer::singleShot(0, [&, accept, filter] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Without a dialog nothing is recorded. value() then gives empty strings, and the
        // comparisons fail instead of reading past the end.
        if (!dialog) return;
        seen << dialog->windowTitle() << dialog->nameFilters().join("|")
             << dialog->selectedNameFilter() << dialog->directory().absolutePath()
             << dialog->defaultSuffix();
        if (!accept) return dialog->reject();
        dialog->selectNameFilter(filter);
        dialog->selectFile(path);
        // QFileDialog declares accept as protected, so it is called by name.
        QMetaObject::invokeMethod(dialog, "accept");
      });
    };
    answer(true, "Any file(*.*)");
    Outline_->Menu_OpenClick();
    QCOMPARE(Outline_->DocumentPath(), path);
    QCOMPARE(seen.value(0), QString("Select database to view"));
    // The filter text is turned from bars and semicolons into Qt's form, with one entry per filter
    // and blanks between patterns.
    QCOMPARE(seen.value(1),
             QString("Arbora Databases(*.olv *.exe)|Any file(*.*)"));
    QCOMPARE(seen.value(2), QString("Arbora Databases(*.olv *.exe)"));
    QCOMPARE(seen.value(4), QString("olv"));

    seen.clear();
    answer(false, QString());
    Outline_->Menu_OpenClick();
    // The second dialog starts with the filter and the folder of the last accepted choice, no
    // longer with the first filter.
    QCOMPARE(seen.value(2), QString("Any file(*.*)"));
    QCOMPARE(seen.value(3), QFileInfo(path).absolutePath());
    QCOMPARE(Outline_->DocumentPath(), path);  // cancelling changes nothing
  }
};

QTEST_MAIN(TOutlineTest)
#include "TOutline_qtest.moc"
