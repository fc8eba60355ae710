/*
 * Drives one attachment pane against a real document that the engine writes into a temporary
 * folder. initTestCase builds the document, opens it through an outline and shows the pane; the
 * tests then list an item with Show, select rows by caption, call a command and compare the cells,
 * the files on disk and what the recording host was told. Pane, document and options are shared by
 * all tests, so init puts back part of the state and a test that changes more restores it itself.
 * The last test closes the document, so tests that need it belong before it.
 */
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScopeGuard>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <memory>

#include "AttachmentRules.h"
#include "HintLine.h"
#include "IAttachmentHost.h"
#include "IOutlineHost.h"
#include "MsgBox.h"
#include "PasswordCallback.h"
#include "ShellTools.h"
#include "TDlgBox_GetPasswd.h"
#include "TFileIconCache.h"
#include "TFrame_Attachment.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TTempFile.h"
#include "TempFiles.h"
#include "TTestDocument.h"
#include "TVSK_DllWrapper.h"
#include "__TViewerOptions.h"

namespace {

// Stands in for the window around the pane: it notes each request in a list or counter and answers
// with the two flags. init empties Status and Opened; Browsed and ShownAsText are emptied by the
// test that reads them, and Hints and Toggles keep growing. A test that changes a flag sets it
// back.
class TRecordingHost : public IAttachmentHost {
 public:
  QStringList Status;
  QStringList Hints;
  QStringList Opened;
  QStringList Browsed;
  QStringList ShownAsText;
  int Toggles = 0;
  bool Browser = false;
  bool HasProgram = true;  // whether the desktop has a program for what it is handed
  void SetAttachmentStatus(const QString &text) override { Status << text; }
  void ShowMenuHint(const QString &text) override { Hints << text; }
  void ToggleAttachmentArea() override { ++Toggles; }
  bool BrowserAvailable() const override { return Browser; }
  bool ShowFileInBrowser(const QString &itemPath, const QString &fileName) override {
    Browsed << fileName;
    return true;
  }
  bool ShowItemFileAsText(const QString &fileName) override {
    ShownAsText << fileName;
    return true;
  }
  bool OpenWithDesktop(const QString &path) override {
    // Noted before the answer, so a path is recorded even when the desktop has no program for it.
    Opened << path;
    return HasProgram;
  }
};

// Every file now in the private temporary folders (on disk and in memory) and the folders below
// them, by name.
QStringList TempFiles() {
  return FilesBelow(MyTools::TempFolder()) + FilesBelow(MyTools::MemoryTempFolder());
}

// A Windows file time for a local date and time.
quint64 FileTime(const QDateTime &time) {
  // File times count steps of 100 nanoseconds from 1601, Qt counts milliseconds from 1970. The
  // seconds between the two are added as milliseconds, then each millisecond becomes 10000 steps;
  // 1970-01-01 00:00 UTC gives 116444736000000000.
  return quint64(time.toMSecsSinceEpoch() + 11644473600LL * 1000) * 10000;
}

// Lower-case digits with no prefix and no padding: 4321 becomes "10e1".
QString Hex(quint32 value) { return QString::number(value, 16); }

}  // namespace

// The members are declared in the order they depend on each other. They are destroyed in reverse,
// so the engine outlives the outline, and the outline, options and host outlive the pane, which
// owns none of them.
class TFrameAttachmentTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> Dir;
  std::unique_ptr<QTemporaryDir> Runtime;
  std::unique_ptr<TVSK_DllWrapper> Dll;
  std::unique_ptr<__TViewerOptions> Options;
  std::unique_ptr<TMyTreeView> Tree;
  std::unique_ptr<IOutlineHost> OutlineHost;
  std::unique_ptr<TOutline> Outline;
  std::unique_ptr<TRecordingHost> Host;
  std::unique_ptr<TFrame_Attachment> Pane;
  // The two link times differ from each other in every field, so a swap of created and written
  // would show. They also lie far from the real file's times, which tells a row filled from the
  // link apart from one filled from the disk.
  const QDateTime LinkWritten = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7));
  const QDateTime LinkCreated = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5));

  QString DocPath() const { return Dir->filePath("attach.olv"); }
  QString Outside() const { return Dir->filePath("outside.txt"); }

  // Builds the content of a linked file entry: a URL to the outside file and a FileInfo line with
  // what was known of it. Each 64-bit time is split into its low and then its high 32 bits, all in
  // hexadecimal. The recorded size of 4321 differs from the 22 bytes init writes, so a test can
  // tell which one a row shows.
  QByteArray LinkTo(const QString &path) const {
    const quint64 created = FileTime(LinkCreated);
    const quint64 written = FileTime(LinkWritten);
    const QString info = QStringLiteral("FileInfo=20,%1,%2,0,0,%3,%4,0,%5")
                             .arg(Hex(quint32(created)), Hex(quint32(created >> 32)),
                                  Hex(quint32(written)), Hex(quint32(written >> 32)), Hex(4321));
    return "[InternetShortcut]\r\nURL=file://" + path.toUtf8() + "\r\n" + info.toUtf8() + "\r\n";
  }

  // Adds a file without compression, so that its packed size equals its size. The content goes
  // through a file on disk because the engine call used here imports from a disk path.
  bool ImportStored(TTestDocument &doc, const QString &item, const QString &name,
                    const QByteArray &content) {
    const QString disk = Dir->filePath("import.tmp");
    QFile file(disk);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return false;
    // Closing flushes the content, so the engine reads the whole file.
    file.close();
    const QByteArray path = TTestDocument::ItemPath(item) + name.toUtf8();
    const bool ok = Dll->vsk_import_file(doc.Handle(), QFile::encodeName(disk).constData(),
                                         path.constData(), VSK_PACK_STORED, 0) != 0;
    QFile::remove(disk);
    return ok;
  }

  // Each step runs only while all before it succeeded, and Finish is reached only then, so a false
  // result means some step failed. The local document object is gone on return, before the outline
  // opens the same path.
  bool MakeTestDocument() {
    TTestDocument doc(*Dll, DocPath());
    bool ok = doc.IsOpen();
    ok = ok && ImportStored(doc, "Sizes", "stored.bin", QByteArray(1000, 'q'));
    ok = ok && doc.AddFile("Sizes", "packed.txt", QByteArray(1000, 'a'));
    ok = ok && doc.AddFile("Sizes", "empty.dat", QByteArray());
    // An item with nothing but the notes file: its listing is empty unless "ShowDefaultFile" is
    // set.
    ok = ok && doc.AddFile("NotesOnly", TOutline::TextFileName, "note");
    ok = ok && doc.AddFile("Mixed", TOutline::TextFileName, "note");
    ok = ok && doc.AddFile("Mixed", "kept.txt", "kept");
    ok = ok && doc.AddFile("Mixed", "gone.txt", "removed", 0, VSK_ATTR_REMOVED);
    ok = ok && doc.AddFile("Linked", "plain.txt", "plain");
    // The 1 is what sets this entry, and "link.txt" below, apart from ordinary files; the tests
    // expect their rows to be treated as linked.
    ok = ok && doc.AddFile("Linked", "outside.lnk.txt", LinkTo(Outside()), 1);
    // arg replaces both markers, giving f0.k0 to f48.k48: 49 files with 49 different extensions,
    // so each needs its own icon.
    for (int i = 0; i < 49; ++i)
      ok = ok && doc.AddFile("Kinds", QStringLiteral("f%1.k%1").arg(i), "x");
    ok = ok && doc.AddFile("Export", "one.txt", "first file\n");
    // Larger than 65535 bytes, so a length kept in 16 bits would cut it.
    ok = ok && doc.AddFile("Export", "two.bin", QByteArray(70000, '\x07'));
    ok = ok && doc.AddFile("Export", "three.txt", "third\n");
    ok = ok && doc.AddFile("Export", "link.txt", LinkTo(Outside()), 1);
    // The item "Open" holds ten files, and two tests compare the row count with 10; adding a file
    // here means changing them.
    ok = ok && doc.AddFile("Open", "run.sh", "#!/bin/sh\necho hi\n");
    ok = ok && doc.AddFile("Open", "script", "#!/bin/sh\necho hi\n");
    ok = ok && doc.AddFile("Open", "report.pdf", "%PDF-1.4\n");
    ok = ok && doc.AddFile("Open", "readme.txt", "text\n");
    ok = ok && doc.AddFile("Open", "photo.png", "\x89PNG\r\n\x1a\n");
    ok = ok && doc.AddFile("Open", "data.xyz", "binary");
    ok = ok && doc.AddFile("Open", "app.hta", "<html><script>new ActiveXObject('x')</script></html>");
    ok = ok && doc.AddFile("Open", "drawing.svg",
                           "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>x()</script></svg>");
    ok = ok && doc.AddFile("Open", "launch.desktop", "[Desktop Entry]\nType=Application\nExec=sh\n");
    // The name says picture but the content is a desktop entry, for the check that a file is not
    // judged by its name alone.
    ok = ok && doc.AddFile("Open", "launcher.png", "[Desktop Entry]\nType=Application\nExec=sh\n");
    ok = ok && doc.AddFile("Secret", "plan.pdf", "%PDF-1.4\n");
    // The password must match the one the dialog hook in withoutMemoryFolder types in.
    ok = ok && doc.SetItemPassword("Secret", "key");
    return ok && doc.Finish();
  }

  // Makes the item current in the tree as well as listing it. The listing must build at least one
  // row, so an item that is expected to be empty is listed by the test itself. A QVERIFY that
  // fails here ends this helper, not the calling test.
  void Show(const QString &item) {
    QTreeWidgetItem *node = Outline->FindNodeByPath(QString::fromUtf8(TTestDocument::ItemPath(item)));
    QVERIFY(node);
    Tree->setCurrentItem(node);
    QVERIFY(Pane->ListAttachments(TOutline::ItemPath(node)));
  }

  // Compares with case and returns the first match, or -1 when no row has the caption.
  int RowOf(const QString &caption) const {
    for (int row = 0; row < Pane->RowCount(); ++row)
      if (Pane->Caption(row) == caption) return row;
    return -1;
  }

  // SelectRow adds to the selection, so the old one is cleared first. Clearing it on the details
  // view is enough, as both views share one selection.
  void SelectOnly(const QStringList &captions) {
    Pane->ListView1->clearSelection();
    for (const QString &caption : captions) Pane->SelectRow(RowOf(caption), true);
  }

  QStringList Captions() const {
    QStringList captions;
    for (int row = 0; row < Pane->RowCount(); ++row) captions << Pane->Caption(row);
    return captions;
  }

 private slots:
  // The environment is set before the engine, the options and the outline are created, so that
  // whatever they read from it at that time already points into the test's own folders.
  void initTestCase() {
    qputenv("VSK_WEAK_KDF_FOR_TESTS", "1");
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
    qputenv("TMPDIR", Dir->filePath("tmp").toUtf8());
    qputenv("XDG_CONFIG_HOME", Dir->filePath("config").toUtf8());
    // Setting TMPDIR does not create the folder it names.
    QVERIFY(QDir().mkpath(Dir->filePath("tmp")));
    // A runtime folder in memory, as a desktop session has one; copies for the desktop go there.
    Runtime = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/olv-runtime-XXXXXX"));
    if (Runtime->isValid()) {
      // A session's runtime folder is for its owner alone, so this one gets the same permissions.
      QFile::setPermissions(Runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      qputenv("XDG_RUNTIME_DIR", Runtime->path().toUtf8());
    }
    // Ends the run here with a clear message, since the tests of desktop copies compare paths in
    // this folder.
    QVERIFY2(!MyTools::MemoryTempFolder().isEmpty(), "no memory file system at /dev/shm");
    Dll = std::make_unique<TVSK_DllWrapper>(OLV_ENGINE_PATH);
    QVERIFY(MakeTestDocument());
    Options = std::make_unique<__TViewerOptions>();
    Tree = std::make_unique<TMyTreeView>();
    OutlineHost = std::make_unique<IOutlineHost>();
    Outline = std::make_unique<TOutline>(Tree.get(), Options.get(), OutlineHost.get());
    Outline->SetEngine(Dll.get());
    QVERIFY(Outline->OpenDocument(DocPath()));
    Host = std::make_unique<TRecordingHost>();
    Pane = std::make_unique<TFrame_Attachment>(Outline.get(), Options.get(), Host.get());
    Pane->resize(800, 300);
    // The pane must be visible, because a view's isVisible is false while its parent is hidden.
    Pane->show();
  }

  // Runs before each test and before each row of a data table. It writes the outside file again,
  // since one test deletes it, and hides the notes file again, since two tests show it.
  void init() {
    QFile outside(Outside());
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write("Outside text, present\n");
    outside.close();
    Options->SetShowDefaultFile(false);
    Host->Status.clear();
    Host->Opened.clear();
  }

  // The pane goes before the outline it points to.
  void cleanupTestCase() {
    Pane.reset();
    Outline.reset();
  }

  void ratioColumnOfStoredFiles() {
    Show("Sizes");
    QCOMPARE(Pane->CellText(RowOf("stored.bin"), TFrame_Attachment::ColSize), QString("1000"));
    QCOMPARE(Pane->CellText(RowOf("stored.bin"), TFrame_Attachment::ColPacked), QString("1000"));
    QCOMPARE(Pane->CellText(RowOf("stored.bin"), TFrame_Attachment::ColRatio), QString("0 %"));
    QCOMPARE(Pane->CellText(RowOf("stored.bin"), TFrame_Attachment::ColPackMethod),
             QString("stored"));
    QCOMPARE(Pane->CellText(RowOf("empty.dat"), TFrame_Attachment::ColRatio), QString("100 %"));
    // The packed size depends on the engine's compressor, so the test asks only that it lies
    // between 0 and 1000 and then works out the expected ratio from the size shown.
    const int packed = RowOf("packed.txt");
    const qint64 packedSize = Pane->CellText(packed, TFrame_Attachment::ColPacked).toLongLong();
    QVERIFY(packedSize > 0 && packedSize < 1000);
    QCOMPARE(Pane->CellText(packed, TFrame_Attachment::ColRatio),
             AttachmentRules::RatioText(1000, packedSize));
    QVERIFY(!Pane->CellText(packed, TFrame_Attachment::ColModify).isEmpty());
    QCOMPARE(Pane->CellText(packed, TFrame_Attachment::ColLinkTo), QString());
    QCOMPARE(Pane->Item(packed, 0)->data(TFrame_Attachment::StateRole).toInt(), -1);
    QVERIFY(!Pane->StateImagesShown());
    // With nothing selected the status is the number of files and a space; with a selection it is
    // "selected / total ", as keysOfTheList shows.
    QCOMPARE(Host->Status.last(), QString("3 "));
  }

  // The listing reads every file's facts in one pass of the engine; its rows show exactly what
  // rows built file by file from the per-file entry points show.
  void listingShowsWhatRowsBuiltOneByOneShow() {
    for (const bool showNotes : {false, true}) {
      Options->SetShowDefaultFile(showNotes);
      // "NotesOnly" is not in this list because Show needs at least one row, and that item has
      // none while the notes file is hidden.
      for (const char *item : {"Sizes", "Mixed", "Linked", "Open", "Export", "Kinds"}) {
        Show(item);
        QList<QStringList> listed;
        QList<int> listedStates;
        for (int row = 0; row < Pane->RowCount(); ++row) {
          QStringList cells;
          for (int column = 0; column < TFrame_Attachment::ColumnCount; ++column)
            cells << Pane->CellText(row, column);
          listed << cells;
          listedStates << Pane->Item(row, 0)->data(TFrame_Attachment::StateRole).toInt();
        }
        const QStringList captions = Captions();
        // "Mixed" is the one item here that has a notes file, so the caption is expected there and
        // only when the setting is on.
        QCOMPARE(captions.contains(TOutline::TextFileName), showNotes && QString(item) == "Mixed");
        const vsk_handle folder = Dll->vsk_get_folder(
            Outline->Document(), TTestDocument::ItemPath(item).constData(), 0);
        QVERIFY(folder != 0);
        // The same rows are built again from an empty list, in the order of the listing, so that
        // row numbers can be compared directly.
        Pane->Clear();
        for (const QString &caption : captions)
          Pane->AddAttachmentRow(Dll->vsk_folder_getfile(folder, caption.toUtf8().constData(), 0));
        QCOMPARE(Pane->RowCount(), int(listed.size()));
        for (int row = 0; row < Pane->RowCount(); ++row) {
          for (int column = 0; column < TFrame_Attachment::ColumnCount; ++column)
            QCOMPARE(Pane->CellText(row, column), listed[row][column]);
          QCOMPARE(Pane->Item(row, 0)->data(TFrame_Attachment::StateRole).toInt(),
                   listedStates[row]);
        }
      }
    }
  }

  // Calls ListAttachments directly, since the first listing must report false: the one file is
  // hidden, no row is built and the status is empty.
  void notesFileHiddenUnlessShowDefaultFile() {
    QTreeWidgetItem *node = Outline->FindNodeByPath(QString::fromUtf8(TTestDocument::ItemPath("NotesOnly")));
    QVERIFY(!Pane->ListAttachments(TOutline::ItemPath(node)));
    QCOMPARE(Pane->RowCount(), 0);
    QCOMPARE(Host->Status.last(), QString());
    Options->SetShowDefaultFile(true);
    QVERIFY(Pane->ListAttachments(TOutline::ItemPath(node)));
    QCOMPARE(Captions(), QStringList{TOutline::TextFileName});
  }

  // "gone.txt" carries the removed attribute and still gets a row; the rows keep the order in
  // which the files were added, and the notes file is left out.
  void removedFilesAreListed() {
    Show("Mixed");
    QCOMPARE(Captions(), (QStringList{"kept.txt", "gone.txt"}));
  }

  // While the outside file exists, size and time come from the disk; once it is gone, they come
  // from the link's FileInfo line, and the glyph changes from 0 to 1.
  void linkedRowPresentThenMissing() {
    Show("Linked");
    QVERIFY(Pane->StateImagesShown());
    int row = RowOf("outside.lnk.txt");
    QCOMPARE(Pane->Item(row, 0)->data(TFrame_Attachment::StateRole).toInt(), 0);
    QCOMPARE(Pane->CellText(row, TFrame_Attachment::ColSize),
             QString::number(QFileInfo(Outside()).size()));
    QCOMPARE(Pane->CellText(row, TFrame_Attachment::ColModify),
             AttachmentRules::TimeText(QFileInfo(Outside()).lastModified()));
    QCOMPARE(Pane->CellText(row, TFrame_Attachment::ColLinkTo), Outside());
    QCOMPARE(Pane->Item(RowOf("plain.txt"), 0)->data(TFrame_Attachment::StateRole).toInt(), -1);

    QVERIFY(QFile::remove(Outside()));
    // The row holds what was found when it was built, so the item must be listed again to notice
    // the deletion.
    Show("Linked");
    row = RowOf("outside.lnk.txt");
    QCOMPARE(Pane->Item(row, 0)->data(TFrame_Attachment::StateRole).toInt(), 1);
    QCOMPARE(Pane->CellText(row, TFrame_Attachment::ColSize), QString("4321"));
    QCOMPARE(Pane->CellText(row, TFrame_Attachment::ColModify),
             AttachmentRules::TimeText(LinkWritten));
    QCOMPARE(Pane->CellText(row, TFrame_Attachment::ColCreate),
             AttachmentRules::TimeText(LinkCreated));
    // A linked row has no packed content of its own to describe, so these cells show a dash.
    for (int column : {TFrame_Attachment::ColPacked, TFrame_Attachment::ColRatio,
                       TFrame_Attachment::ColPackMethod, TFrame_Attachment::ColPackLevel})
      QCOMPARE(Pane->CellText(row, column), QString("-"));
    QCOMPARE(Pane->CellText(row, TFrame_Attachment::ColType),
             MyTools::FileTypeName(QStringLiteral("x.txt")));
  }

  // Dates and types are never cut at the column's edge, however wide the locale and the list's
  // font make them.
  void datesAndTypesFitTheirColumns() {
    const QFont before = Pane->ListView1->font();
    QFont large = before;
    large.setPointSize(24);
    Pane->ListView1->setFont(large);
    // The guard puts the font back even when a check below fails and returns early; later tests
    // use the same view.
    const auto restore = qScopeGuard([&] { Pane->ListView1->setFont(before); });
    Show("Linked");
    for (const int column : {TFrame_Attachment::ColModify, TFrame_Attachment::ColCreate,
                             TFrame_Attachment::ColType}) {
      for (int row = 0; row < Pane->RowCount(); ++row) {
        const QModelIndex index = Pane->ListView1->model()->index(row, column);
        QVERIFY2(Pane->ListView1->sizeHintForIndex(index).width() <=
                     Pane->ListView1->header()->sectionSize(column),
                 qPrintable(Pane->CellText(row, column)));
      }
    }
  }

  // The glyphs are compared as images, because QPixmap has no comparison of its pixels.
  void stateGlyphsDiffer() {
    const QImage present = TFrame_Attachment::StateGlyph(0).toImage();
    const QImage missing = TFrame_Attachment::StateGlyph(1).toImage();
    QVERIFY(!present.isNull());
    QVERIFY(present != missing);
  }

  void iconsAndTypesByKind() {
    Show("Open");
    const QString pdfType = Pane->CellText(RowOf("report.pdf"), TFrame_Attachment::ColType);
    const QString pngType = Pane->CellText(RowOf("photo.png"), TFrame_Attachment::ColType);
    QCOMPARE(pdfType, MyTools::FileTypeName("a.pdf"));
    QVERIFY(pdfType != pngType);
    QVERIFY(!Pane->Item(RowOf("report.pdf"), 0)->icon().isNull());
  }

  // While "Kinds" is listed, the cache must keep all 49 images, since the rows refer to them by
  // index. The next listing starts from an emptied cache, and the two visible files of "Mixed"
  // share one extension, so the count falls from 49 to 1.
  void fortyNinthKindClearsTheCacheOnlyAtTheNextListing() {
    // Earlier tests left icons in the cache, which would add to the count of 49.
    Pane->IconCache().Clear();
    Show("Kinds");
    QCOMPARE(Pane->RowCount(), 49);
    QCOMPARE(Pane->IconCache().Count(), 49);
    Show("Mixed");
    QCOMPARE(Pane->IconCache().Count(), 1);  // ".txt" only, after the cache was emptied
  }

  void viewStyleIsStored() {
    Show("Mixed");
    for (int style : {0, 1, 2, 3}) {
      Pane->Menu_ViewStyleClick(style);
      // A new options object is asked, so the value must have been stored and not merely kept in
      // the pane's own object.
      QCOMPARE(__TViewerOptions().AttachViewStyle(), style);
      QCOMPARE(Pane->ViewStyle(), style);
      QCOMPARE(Pane->ListView1->isVisible(), style == TFrame_Attachment::ViewDetails);
    }
    Options->SetAttachViewStyle(7);
    Pane->Menu_ViewStyleClick(1);
    // 9 is outside the styles 0 to 3, so applying it must leave the style 1 set just before.
    Options->SetAttachViewStyle(9);
    Pane->ApplyAttachmentOptions();
    QCOMPARE(Pane->ViewStyle(), 1);  // other values leave the style
    // Back to the details view, since init does not reset the style and later tests send keys to
    // ListView1.
    Pane->Menu_ViewStyleClick(3);
  }

  void keysOfTheList() {
    Show("Open");
    Pane->ListView1->setFocus();
    // Ctrl+Shift+A is a variant of a command and must do nothing; the listing just made starts
    // with no selection.
    QTest::keyClick(Pane->ListView1, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Pane->SelectedRows().size(), 0);
    QTest::keyClick(Pane->ListView1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(Pane->SelectedRows().size(), Pane->RowCount());
    QCOMPARE(Host->Status.last(), QStringLiteral("%1 / %1 ").arg(Pane->RowCount()));
    // With every row but row 0 selected, inverting must leave exactly row 0.
    Pane->SelectRow(0, false);
    QTest::keyClick(Pane->ListView1, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(Pane->SelectedRows(), QList<int>{0});
    // Enter with a modifier does nothing; F5 lists again (the selection goes).
    SelectOnly({"report.pdf"});
    QTest::keyClick(Pane->ListView1, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(Host->Opened.size(), 0);
    QTest::keyClick(Pane->ListView1, Qt::Key_F5);
    QCOMPARE(Pane->SelectedRows().size(), 0);
    QCOMPARE(Pane->RowCount(), 10);
  }

  // The popup handler sets the enabled and checked states, so it is called again after each change
  // of selection or browser before the actions are read.
  void menuEnablingAndHints() {
    Show("Open");
    Pane->ListView1->clearSelection();
    Pane->PopMenu_AttachmentsPopup();
    QVERIFY(Pane->Menu_Refresh->isEnabled());
    QVERIFY(!Pane->Menu_ViewWith->isEnabled());
    QVERIFY(!Pane->Menu_ExportTo->isEnabled());
    QVERIFY(Pane->Menu_SelectAll->isEnabled());
    QVERIFY(Pane->Menu_ViewDetails->isChecked());
    SelectOnly({"readme.txt"});
    Host->Browser = false;
    Pane->PopMenu_AttachmentsPopup();
    QVERIFY(Pane->Menu_ViewWith->isEnabled());
    QVERIFY(!Pane->Menu_OpenWithWeb->isEnabled());
    Host->Browser = true;
    Pane->PopMenu_AttachmentsPopup();
    QVERIFY(Pane->Menu_OpenWithWeb->isEnabled());
    Host->Browser = false;
    // The signal is sent by hand, so the hint is checked without opening the menu.
    emit Pane->PopMenu_Attachments->hovered(Pane->Menu_Refresh);
    QCOMPARE(Host->Hints.last(), QString("Refresh attachments"));
    // The command asks the host to toggle the area. This test is the only one that triggers it, so
    // the counter reaches 1.
    Pane->Menu_HideAttachment->trigger();
    QCOMPARE(Host->Toggles, 1);
  }

  // The last two rows have the same inputs; the outcome "no program" also makes the host answer
  // that the desktop cannot open the file.
  void doubleClickByKind_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("txt to the text pane") << "readme.txt" << true << "text";
    QTest::newRow("png to the browser") << "photo.png" << true << "browser";
    QTest::newRow("png without browser to the desktop") << "photo.png" << false << "desktop";
    QTest::newRow("pdf to the desktop") << "report.pdf" << true << "desktop";
    QTest::newRow("pdf, the desktop has no program") << "report.pdf" << true << "no program";
  }

  void doubleClickByKind() {
    QFETCH(QString, caption);
    QFETCH(bool, browser);
    QFETCH(QString, outcome);
    // Records message boxes and answers them with No, so none of them waits for a user.
    MyTools::TMsgBoxRecorder boxes(MyTools::ButtonNo);
    Host->Browser = browser;
    Host->Browsed.clear();
    Host->ShownAsText.clear();
    Host->HasProgram = outcome != "no program";
    Show("Open");
    SelectOnly({caption});
    Pane->ListView1DblClick();
    // The flags go back before the checks, because a failed QCOMPARE returns at once and would
    // leave them changed for later tests.
    Host->Browser = false;
    Host->HasProgram = true;
    if (outcome == "no program") {
      // Said, with "Export to ..." offered; the copy nobody opens is gone.
      QCOMPARE(boxes.Count(), 1);
      QVERIFY(boxes.Texts().first().startsWith("No program is set to open '" + caption + "'."));
      QVERIFY(boxes.Texts().first().contains("Export to ..."));
      QVERIFY(!QFileInfo::exists(MyTools::MemoryInstanceTempFolder() + caption));
      return;
    }
    QCOMPARE(boxes.Count(), 0);
    if (outcome == "text") QCOMPARE(Host->ShownAsText, QStringList{caption});
    if (outcome == "browser") QCOMPARE(Host->Browsed, QStringList{caption});
    // The desktop gets the path of a copy in the memory folder, under the file's own name.
    if (outcome == "desktop")
      QCOMPARE(Host->Opened, QStringList{MyTools::MemoryInstanceTempFolder() + caption});
  }

  // "Default Program" opens only kinds known to be harmless, told by name and content, without
  // a question; every other kind is asked about, naming the file, with No as the default.
  void defaultProgramAsksUnlessHarmless_data() {
    // The answer 0 in the rows that do not ask is a filler, as no box should appear to use it.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<int>("answer");
    QTest::newRow("pdf") << "report.pdf" << false << 0;
    QTest::newRow("png") << "photo.png" << false << 0;
    QTest::newRow("txt") << "readme.txt" << false << 0;
    QTest::newRow("hta") << "app.hta" << true << int(MyTools::ButtonNo);
    QTest::newRow("svg") << "drawing.svg" << true << int(MyTools::ButtonNo);
    QTest::newRow("desktop entry") << "launch.desktop" << true << int(MyTools::ButtonNo);
    QTest::newRow("unknown type") << "data.xyz" << true << int(MyTools::ButtonNo);
    QTest::newRow("desktop entry named png") << "launcher.png" << true << int(MyTools::ButtonNo);
    QTest::newRow("script by name") << "run.sh" << true << int(MyTools::ButtonNo);
    QTest::newRow("script by content") << "script" << true << int(MyTools::ButtonNo);
    // Comes after the No row for the same file: an opened copy stays until the document closes,
    // and the No row expects that none exists.
    QTest::newRow("svg, Yes") << "drawing.svg" << true << int(MyTools::ButtonYes);
  }

  void defaultProgramAsksUnlessHarmless() {
    QFETCH(QString, caption);
    QFETCH(bool, asks);
    QFETCH(int, answer);
    Show("Open");
    SelectOnly({caption});
    MyTools::TMsgBoxRecorder boxes(answer);
    Pane->Menu_OpenWithShellClick();
    QCOMPARE(boxes.Count(), asks ? 1 : 0);
    // A file is opened when no question was needed or the answer was Yes: "report.pdf" opens
    // unasked, while "drawing.svg" opens in one of its two rows.
    const bool opened = !asks || answer == MyTools::ButtonYes;
    QCOMPARE(Host->Opened.size(), opened ? 1 : 0);
    // The copy lies in memory; one nobody opens is gone at once.
    const QString copy = MyTools::MemoryInstanceTempFolder() + caption;
    QCOMPARE(QFileInfo::exists(copy), opened);
    if (opened) {
      QCOMPARE(Host->Opened.first(), copy);
      // Even an opened copy must not carry the right to be run as a program.
      QVERIFY(!QFileInfo(copy).isExecutable());
    }
    if (!asks) return;
    QVERIFY(boxes.Texts().first().contains("'" + caption + "'"));
    // The second of the two buttons, Yes and No, is the default, so pressing Enter refuses.
    QVERIFY(boxes.Boxes().first().flags & MyTools::MsgBoxDefaultButton2);
    QCOMPARE(boxes.Boxes().first().buttons, QMessageBox::Yes | QMessageBox::No);
  }

  // Without a runtime folder in memory, a protected item's file reaches the disk only when the
  // user agrees; other files go there without a question.
  void withoutMemoryFolder_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
    QTest::newRow("protected, No") << "Secret" << "plan.pdf" << int(MyTools::ButtonNo) << true << false;
    QTest::newRow("protected, Yes") << "Secret" << "plan.pdf" << int(MyTools::ButtonYes) << true << true;
    QTest::newRow("not protected") << "Open" << "report.pdf" << int(MyTools::ButtonNo) << false << true;
  }

  void withoutMemoryFolder() {
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, written);
    // Kept so that the variable can be put back; with it unset there is no memory folder for the
    // copy.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    // Reading the protected item brings up the password dialog; the hook fills it in and confirms,
    // so the test does not wait for input.
    const TPasswordDialogHook previous = SetPasswordDialogHook([](TDlgBox_GetPasswd &dialog) {
      dialog.Edit1->setText("key");
      return int(TDlgBox_GetPasswd::mrOk);
    });
    Show(item);
    SelectOnly({caption});
    MyTools::TMsgBoxRecorder boxes(answer);
    Pane->Menu_OpenWithShellClick();
    // Hook and variable are restored before the first check, since a failed one returns and would
    // leave later tests without the memory folder.
    SetPasswordDialogHook(previous);
    qputenv("XDG_RUNTIME_DIR", runtime);
    QCOMPARE(boxes.Count(), asked ? 1 : 0);
    if (asked) QVERIFY(boxes.Texts().first().contains("'" + caption + "'"));
    const QString onDisk = MyTools::InstanceTempFolder() + caption;
    QCOMPARE(QFileInfo::exists(onDisk), written);
    QCOMPARE(Host->Opened, written ? QStringList{onDisk} : QStringList());
    // Removes the copy so that the next row, and the last test's check for leftovers, start
    // without it.
    QFile::remove(onDisk);
  }

  void exportTwoFilesKeepsBytesAndTimes() {
    const QString folder = Dir->filePath("out-two");
    QVERIFY(QDir().mkpath(folder));
    // An older file under one of the two names brings up the overwrite question; "one.txt" has no
    // such file and must be written without one.
    QFile old(folder + "/two.bin");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("older content");
    old.close();
    Show("Export");
    SelectOnly({"one.txt", "two.bin"});
    MyTools::TMsgBoxRecorder boxes(MyTools::ButtonYes);
    QCOMPARE(Pane->ExportAttachments(folder), 2);
    // Exactly one question, and it names the full path of the existing file.
    QCOMPARE(boxes.Texts(), QStringList{"File exists: ' " + folder + "/two.bin" + " '. Overwrite it?"});
    QVERIFY(boxes.Boxes().first().flags & MyTools::MsgBoxDefaultButton2);
    for (const QString &name : {QString("one.txt"), QString("two.bin")}) {
      const QByteArray path = TTestDocument::ItemPath("Export") + name.toUtf8();
      const vsk_handle file = Dll->vsk_get_file(Outline->Document(), path.constData(), 0);
      QFile exported(folder + "/" + name);
      QVERIFY(exported.open(QIODevice::ReadOnly));
      // Size and time are asked of the engine for the stored file, so the exported copy is
      // compared with the document itself; the bytes are checked further down.
      QCOMPARE(exported.size(), qint64(Dll->vsk_file_getsize(file, VSK_SIZE_STORED)));
      vsk_time time{};
      QVERIFY(Dll->vsk_entry_gettime(&time, file, VSK_TIME_MODIFIED) > 0);
      // Milliseconds are included, so a time rounded to whole seconds on export would fail unless
      // the stored one has none.
      const QDateTime stored(QDate(time.year, time.month, time.day),
                             QTime(time.hour, time.minute, time.second, time.millisecond));
      QCOMPARE(QFileInfo(exported).lastModified(), stored);
      QVERIFY(!(exported.permissions() & (QFileDevice::ExeUser | QFileDevice::ExeGroup |
                                          QFileDevice::ExeOther)));
    }
    QFile one(folder + "/one.txt");
    QVERIFY(one.open(QIODevice::ReadOnly));
    QCOMPARE(one.readAll(), QByteArray("first file\n"));
    QFile two(folder + "/two.bin");
    QVERIFY(two.open(QIODevice::ReadOnly));
    QCOMPARE(two.readAll(), QByteArray(70000, '\x07'));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);  // no half-written leftovers
  }

  // Of the four rows selected below, "one.txt" already exists and "link.txt" is linked. No skips
  // the first and writes the other two, so 2; Cancel at that first question stops before anything
  // is written, so 0.
  void exportAnswers_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("written");
    QTest::addColumn<QByteArray>("firstContent");
    QTest::newRow("No skips the existing file") << int(MyTools::ButtonNo) << 2 << QByteArray("old");
    QTest::newRow("Cancel ends the export") << int(MyTools::ButtonCancel) << 0 << QByteArray("old");
  }

  void exportAnswers() {
    QFETCH(int, answer);
    QFETCH(int, written);
    QFETCH(QByteArray, firstContent);
    QTemporaryDir folder;
    QFile old(folder.filePath("one.txt"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    Show("Export");
    SelectOnly({"one.txt", "two.bin", "three.txt", "link.txt"});
    MyTools::TMsgBoxRecorder boxes(answer);
    QCOMPARE(Pane->ExportAttachments(folder.path()), written);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), firstContent);
    // "three.txt" comes after the file that is asked about, so it shows whether the export went
    // on.
    QCOMPARE(QFileInfo::exists(folder.filePath("three.txt")), written > 0);
    QVERIFY(!QFileInfo::exists(folder.filePath("link.txt")));
    if (written > 0) {
      // The linked row is reported once and never exported.
      QCOMPARE(boxes.Count(), 2);
      QVERIFY(boxes.Texts().last().contains("ignores all shortcuts"));
    }
  }

  // Escape pressed before the listing looks for it: no row is built, the status says so, and
  // the next listing runs in full.
  void escapeStopsTheListing() {
    QTreeWidgetItem *node = Outline->FindNodeByPath(QString::fromUtf8(TTestDocument::ItemPath("Kinds")));
    Tree->setCurrentItem(node);
    // The event is posted, not sent, so it waits in the queue until the listing looks for input.
    // The queue takes ownership, which is why it is made with new and not deleted here.
    QCoreApplication::postEvent(Pane->ListView1,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QVERIFY(!Pane->ListAttachments(TOutline::ItemPath(node)));
    QCOMPARE(Pane->RowCount(), 0);
    QCOMPARE(Host->Status.last(), QString());
    // The waiting Escape was used up by the first listing, so this one builds all 49 rows.
    QVERIFY(Pane->ListAttachments(TOutline::ItemPath(node)));
    QCOMPARE(Pane->RowCount(), 49);
  }

  // Covers both kinds of name: a foreign path, of which just the file part counts and without
  // regard to case, and an engine path, which can make the pane list another item first.
  void locateAttachment() {
    Show("Open");
    Pane->ListView1->clearSelection();
    QVERIFY(Pane->LocateAttachment("C:\\somewhere\\REPORT.PDF"));
    QCOMPARE(Pane->SelectedRows(), QList<int>{RowOf("report.pdf")});
    QCOMPARE(Pane->FocusedRow(), RowOf("report.pdf"));
    QVERIFY(!Pane->LocateAttachment("nothing.pdf"));
    // A search hit names its files by engine path: a list emptied (as a hidden pane is) or
    // showing another item lists the hit's item first.
    const QString open = QString::fromUtf8(TTestDocument::ItemPath("Open"));
    Pane->Clear();
    QVERIFY(Pane->LocateAttachment(open + "readme.txt"));
    // A second find in the item already listed adds to the selection, so both rows are selected
    // afterwards.
    QVERIFY(Pane->LocateAttachment(open + "PHOTO.png"));
    QCOMPARE(Pane->RowCount(), 10);
    QList<int> matched{RowOf("readme.txt"), RowOf("photo.png")};
    // RowOf gives the rows in the order they were asked for, while the selection is compared in
    // ascending order.
    std::sort(matched.begin(), matched.end());
    QCOMPARE(Pane->SelectedRows(), matched);
    Show("Sizes");
    QVERIFY(Pane->LocateAttachment(open + "report.pdf"));
    QVERIFY(Captions().contains("report.pdf"));
  }

  // Last: copies handed to other programs stay until the document closes, then go.
  void noTemporaryFileLeftAfterClose() {
    // Qt Test runs the slots in the order of their declaration, so this one stays at the end: it
    // closes the document that the others need.
    Show("Open");
    for (const char *caption : {"report.pdf", "readme.txt"}) {
      SelectOnly({caption});
      Pane->Menu_OpenWithShellClick();
    }
    QVERIFY(TempFiles().contains("report.pdf"));
    QVERIFY(TempFiles().contains("readme.txt"));
    Outline->CloseDocument();
    // The rows describe files of the document just closed, so they are dropped too.
    Pane->Clear();
    // The list covers both private folders, so copies left by earlier tests must be gone as well.
    QCOMPARE(TempFiles(), QStringList());
  }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TFrameAttachmentTest)
#include "TFrame_Attachment_qtest.moc"
