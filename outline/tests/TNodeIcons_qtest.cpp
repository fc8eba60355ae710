/*
 * Checks which image an outline node gets: one of a scheme folder on disk, one of the built-in
 * strip, or a numbered bitmap stored in the document itself. Apart from the name parsing, a case
 * writes a document into a fresh folder, opens it in a real outline and then asks the icon object
 * for names, indexes or painted pixels. Opening and closing reach the icons through the host, so
 * the host must know the icon object before the first open. The scheme folder is passed on as a
 * stored setting, which the cases write before they open the document.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "IOutlineHost.h"
#include "MsgBox.h"
#include "TBuiltInNodeIcons.h"
#include "TMyTreeView.h"
#include "TNodeIcons.h"
#include "TOutline.h"
#include "TRegEx.h"
#include "TTempFile.h"
#include "TTestDocument.h"
#include "TVSK_DllWrapper.h"
#include "__TViewerOptions.h"

namespace {

// Lives outside the classes because the engine calls back through a plain function pointer that
// carries no object. init sets it back to 0 for each case.
int PasswordRequests = 0;
// Returns a string literal, so the pointer stays valid after the call. The text must equal the
// password that MakeDocument sets on "Vault".
const char *VSKCALL VaultPassword(const char *, const char *, int32_t) {
  ++PasswordRequests;
  return "vault";
}

// Loads and drops the icons when the outline opens and closes a document, as the main window
// does, and answers item passwords.
class TIconHost : public IOutlineHost {
 public:
  // Not owned. It is set after construction, because the icons need the outline and the outline
  // already needs this host.
  TNodeIcons *Icons = nullptr;
  vsk_password_callback PasswordCallback() override { return &VaultPassword; }
  void LoadNodeIcons() override { Icons->LoadNodeIcons(); }
  void DropNodeIcons() override { Icons->DropNodeIcons(); }
};

// A 16 by 16 bitmap of one colour, its bottom-left pixel in magenta (the transparent colour).
QByteArray Bitmap(QRgb colour, int size = 16) {
  // RGB32 has no alpha, so transparency can only come from the magenta pixel when the icon is
  // loaded.
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(colour);
  image.setPixel(0, size - 1, qRgb(255, 0, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes;
}

// Pixels of exactly colour in the row of node, as the tree paints it.
int PaintedPixels(TMyTreeView &tree, QTreeWidgetItem *node, QRgb colour) {
  const QImage shot = tree.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Clipping to the picture keeps pixel() within range. A row scrolled fully out of view gives an
  // empty rectangle, and the count is then 0.
  const QRect row = tree.visualItemRect(node).intersected(shot.rect());
  int count = 0;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x <= row.right(); ++x)
      if ((shot.pixel(x, y) & 0xffffffu) == (colour & 0xffffffu)) ++count;
  return count;
}

}  // namespace

class TNodeIconsTest : public QObject {
  Q_OBJECT

  QTemporaryDir TempRoot;
  std::unique_ptr<QTemporaryDir> Dir;
  std::unique_ptr<TVSK_DllWrapper> Dll;
  std::unique_ptr<TMyTreeView> Tree;
  std::unique_ptr<__TViewerOptions> Options;
  std::unique_ptr<TIconHost> Host;
  std::unique_ptr<TOutline> Outline;
  std::unique_ptr<TNodeIcons> Icons;

  // A scheme folder with the given list and a bitmap for every name in names.
  QString MakeScheme(const QByteArray &list, const QStringList &names) {
    // The list is written byte for byte, so a case controls line ends and blanks. A name in the
    // list but not in names has no bitmap, which is how a missing file is staged. An empty result
    // means a file could not be written.
    const QString folder = Dir->filePath("scheme");
    QDir().mkpath(folder);
    QFile file(folder + "/treeicons.txt");
    if (!file.open(QIODevice::WriteOnly)) return QString();
    file.write(list);
    file.close();
    for (const QString &name : names) {
      QFile bitmap(folder + "/" + name + ".bmp");
      if (!bitmap.open(QIODevice::WriteOnly)) return QString();
      bitmap.write(Bitmap(qRgb(0, 0, 200)));
    }
    // This setting is what leads the icons to the folder. It outlasts the case, so init deletes it
    // before the next one.
    TRegEx_HKCU(__TViewerOptions::EditorKey(), true).WriteString("NodeGlyphsPath", folder);
    return folder;
  }

  // Top-level "Top" with the leaf "Top\Leaf" and the inner item "Top\Inner\Leaf", the custom
  // icon files of the root folder, items carrying icon numbers, and "Vault" (protected with
  // withPassword; deriving its key takes a while).
  QString MakeDocument(const QList<QPair<QString, QByteArray>> &rootFiles = {},
                       const QList<QPair<QString, int>> &iconNumbers = {},
                       bool withPassword = false) {
    const QString path = Dir->filePath("icons.olv");
    TTestDocument doc(*Dll, path);
    // Parents are added before their children. The && chain stops at the first failure, and ok
    // then carries that failure to the end.
    bool ok = doc.AddItem("Top", "Top") && doc.AddItem("Top\\Leaf", "Leaf") &&
              doc.AddItem("Top\\Inner", "Inner") && doc.AddItem("Top\\Inner\\Leaf", "Deep") &&
              doc.AddItem("Vault", "A protected item") &&
              doc.AddItem("Vault\\Inside", "Inside") &&
              doc.AddFile("Vault", "_~_~_notes.rtf", "{\\rtf1 secret}") &&
              (!withPassword || doc.SetItemPassword("Vault", "vault"));
    for (const auto &file : rootFiles) ok = ok && doc.AddFile(QString(), file.first, file.second);
    for (const auto &icon : iconNumbers) {
      // The icon number is attached to the item's folder entry, so the item must already exist. A
      // handle of 0 or a negative result counts as failure.
      const vsk_handle folder =
          Dll->vsk_get_folder(doc.Handle(), TTestDocument::ItemPath(icon.first).constData(), 0);
      ok = ok && folder != 0 && Dll->vsk_entry_addextra(folder, icon.second) >= 0;
    }
    // Finish stands first so that it runs even when an earlier step has failed.
    return doc.Finish() && ok ? path : QString();
  }

  // The lookup answers with the deepest existing ancestor when the last name is unknown, so a
  // misspelt item can yield its parent's icon instead of a null node.
  QTreeWidgetItem *Node(const QString &item) {
    return Outline->FindNodeByPath(QString::fromUtf8(TTestDocument::ItemPath(item)));
  }

 private slots:
  void initTestCase() {
    // A temporary folder of this test's own, so that no other program's files are counted.
    qputenv("TMPDIR", TempRoot.path().toUtf8());
    // Stops the run if the variable was not taken up, as customIconsOfTheDocument looks for
    // leftover files in this folder.
    QVERIFY(MyTools::TempFolder().startsWith(TempRoot.path()));
  }
  void init() {
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
    // Without this a scheme set by an earlier case would replace the built-in images that many
    // cases count on.
    TRegEx_HKCU(__TViewerOptions::EditorKey(), true).DeleteValue("NodeGlyphsPath");
    // The engine, options and host of the previous case are replaced only here. By then cleanup
    // has destroyed the outline that was given pointers to them.
    Dll = std::make_unique<TVSK_DllWrapper>(OLV_ENGINE_PATH);
    Tree = std::make_unique<TMyTreeView>();
    Options = std::make_unique<__TViewerOptions>();
    Options->SetTreeIconsVisible(true);
    Host = std::make_unique<TIconHost>();
    Outline = std::make_unique<TOutline>(Tree.get(), Options.get(), Host.get());
    Outline->SetEngine(Dll.get());
    Icons = std::make_unique<TNodeIcons>(Outline.get(), Options.get());
    Host->Icons = Icons.get();
    PasswordRequests = 0;
  }
  void cleanup() {
    // Closing calls DropNodeIcons through the host, so the icons must still exist at this point.
    // The outline goes before the tree it works on.
    Outline->CloseDocument();
    Icons.reset();
    Outline.reset();
    Tree.reset();
  }

  void schemeList_data() {
    // topIcon is the index of root0 in the resulting names, or -1 when that name is missing, since
    // "Top" is a top-level item.
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("bitmaps");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("topIcon");
    QTest::newRow("two parts") << QByteArray("root0,root1\n") << QStringList{"root0", "root1"}
                               << QStringList{"root0", "root1"} << 0;
    // A line with three names is dropped whole. Neither root0 nor folder0 is taken from it, which
    // leaves "Top" without an icon.
    QTest::newRow("three parts ignored")
        << QByteArray("leaf0,leaf1\nroot0,root1,folder0\n")
        << QStringList{"leaf0", "leaf1", "root0", "root1", "folder0"}
        << QStringList{"leaf0", "leaf1"} << -1;
    // The blank stays part of the name. "root0 " is not root0, so "Top" gets -1 although two
    // images are listed.
    QTest::newRow("a blank before the comma")
        << QByteArray("root0 ,root1\n") << QStringList{"root0", "root1"}
        << QStringList{"root0 ", "root1"} << -1;
    // Blanks around a line and the carriage return are cut, and the last line needs no line end.
    // folder0 and folder1 take 0 and 1, so root0 is 2.
    QTest::newRow("comments, blank lines and surrounding blanks")
        << QByteArray("; scheme\n// more\n\n   folder0,folder1   \r\nroot0,root1")
        << QStringList{"folder0", "folder1", "root0", "root1"}
        << QStringList{"folder0", "folder1", "root0", "root1"} << 2;
    // Later names move up: leaf0 is 0, gone takes no place, and root0 becomes 1 instead of 2.
    QTest::newRow("a missing bitmap drops its name only")
        << QByteArray("leaf0,gone\nroot0,root1\n") << QStringList{"leaf0", "root0", "root1"}
        << QStringList{"leaf0", "root0", "root1"} << 1;
  }
  void schemeList() {
    QFETCH(QByteArray, list);
    QFETCH(QStringList, bitmaps);
    QVERIFY(!MakeScheme(list, bitmaps).isEmpty());
    const QString path = MakeDocument();
    QVERIFY(!path.isEmpty());
    QVERIFY(Outline->OpenDocument(path));
    QTEST(Icons->SchemeNames(), "names");
    // One image per name, so a position in the names is also an image index.
    QCOMPARE(Icons->ImageCount(), Icons->SchemeNames().size());
    QVERIFY(Icons->Attached());
    QTEST(Icons->NodeIconIndex(Node("Top")), "topIcon");
  }

  void customIconNumber_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("upper case") << "1A.bmp" << 0x1a;
    QTest::newRow("lower case") << "1a.bmp" << 0x1a;
    QTest::newRow("extension in capitals") << "a.BMP" << 0xa;
    QTest::newRow("zero") << "0.bmp" << 0;
    // Padding disqualifies a name: "a.BMP" is 10, but "00A.bmp" and "01A.bmp" are no icon numbers
    // at all.
    QTest::newRow("leading zeros") << "00A.bmp" << -1;
    QTest::newRow("one leading zero") << "01A.bmp" << -1;
    QTest::newRow("not hexadecimal") << "G.bmp" << -1;
    QTest::newRow("other extension") << "1A.png" << -1;
    QTest::newRow("no base name") << ".bmp" << -1;
    // 100000000 in hexadecimal is 2^32 and 80000000 is 2^31. Both exceed the largest positive int,
    // and a wrapped value would look like a valid or negative number, so the answer is -1.
    QTest::newRow("beyond 32 bits") << "100000000.bmp" << -1;
    QTest::newRow("signed overflow") << "80000000.bmp" << -1;
  }
  void customIconNumber() {
    QFETCH(QString, name);
    QTEST(TNodeIcons::CustomIconNumber(name), "number");
  }

  void customIconsOfTheDocument() {
    // Of the four files two become icons. "00A.bmp" has no valid number and "5.bmp" fails to load,
    // and neither takes a place. The eight built-in images fill 0 to 7, so A becomes 8 and 1B
    // becomes 9.
    const QString path = MakeDocument(
        {{"a.BMP", Bitmap(qRgb(255, 0, 0))},
         {"00A.bmp", Bitmap(qRgb(0, 255, 0))},
         {"5.bmp", "not a bitmap"},
         {"1B.bmp", Bitmap(qRgb(0, 0, 255))}},
        {{"Top", 0xa}, {"Top\\Leaf", 5}, {"Top\\Inner", 0x1b}, {"Top\\Inner\\Leaf", 0x77}});
    QVERIFY(!path.isEmpty());
    QVERIFY(Outline->OpenDocument(path));
    // No scheme on disk: the built-in images stand for it, the custom icons follow them.
    QCOMPARE(Icons->CustomNames(), QStringList({"A", "1B"}));
    QCOMPARE(Icons->SchemeNames(), TBuiltInNodeIcons::StandardNames());
    QCOMPARE(Icons->NodeIconIndex(Node("Top")), 8);
    // Standard images come in pairs, the second for the selected node (4 gives 5). A custom icon
    // has a single image and keeps its index.
    QCOMPARE(Icons->SelectedIndex(8), 8);
    QCOMPARE(Icons->NodeIconIndex(Node("Top\\Inner")), 9);
    // The failed bitmap and an unknown number fall back to the standard leaf icon.
    QCOMPARE(Icons->NodeIconIndex(Node("Top\\Leaf")), 4);
    QCOMPARE(Icons->NodeIconIndex(Node("Top\\Inner\\Leaf")), 4);
    QCOMPARE(Icons->SelectedIndex(4), 5);
    // The value stays outside the list. Simply adding one to -1 would give 0, a real image, to a
    // selected node without an icon.
    QCOMPARE(Icons->SelectedIndex(-1), -2);
    // Exported copies are gone again.
    QVERIFY(QDir(MyTools::TempFolder()).entryList({"~zq*"}, QDir::Files).isEmpty());
  }

  void failedCustomBitmapFallsBackToTheStandardIcon() {
    QVERIFY(!MakeScheme("root0,root1\nfolder0,folder1\nleaf0,leaf1\n",
                        {"root0", "root1", "folder0", "folder1", "leaf0", "leaf1"})
                 .isEmpty());
    // "BM broken" begins with the letters of a bitmap file but has no valid header behind them, so
    // the failure comes while reading the image.
    const QString path = MakeDocument({{"5.bmp", "BM broken"}, {"6.bmp", Bitmap(qRgb(9, 9, 9))}},
                                      {{"Top\\Leaf", 5}, {"Top\\Inner", 6}});
    QVERIFY(!path.isEmpty());
    QVERIFY(Outline->OpenDocument(path));
    QCOMPARE(Icons->CustomNames(), QStringList({"6"}));
    QCOMPARE(Icons->NodeIconIndex(Node("Top\\Leaf")), 4);
    QCOMPARE(Icons->SelectedIndex(4), 5);
    // Index 6 comes from the six scheme images before it, not from the file's number 6; the two
    // only happen to agree.
    QCOMPARE(Icons->NodeIconIndex(Node("Top\\Inner")), 6);
    QCOMPARE(Icons->NodeIconIndex(Node("Top\\Inner\\Leaf")), 4);
    QCOMPARE(Icons->NodeIconIndex(Node("Top")), 0);
  }

  void protectedIconUntilThePasswordIsGiven() {
    const QString path = MakeDocument({}, {}, true);
    QVERIFY(!path.isEmpty());
    QVERIFY(Outline->OpenDocument(path));
    // The built-in strip: root 0, folder 2, leaf 4, protected 6.
    QCOMPARE(Icons->SchemeNames(), TBuiltInNodeIcons::StandardNames());
    // The locked state wins over the item's own kind: as a top-level item "Vault" would otherwise
    // show image 0.
    QCOMPARE(Icons->NodeIconIndex(Node("Vault")), 6);
    QCOMPARE(Icons->SelectedIndex(6), 7);
    // Below the locked item the standard icon, and painting asks for no password.
    QCOMPARE(Icons->NodeIconIndex(Node("Vault\\Inside")), 4);
    QCOMPARE(PasswordRequests, 0);
    // Reading a file inside the item makes the engine ask for the password, once. From then on the
    // item counts as unlocked, and its icon changes without a reload.
    QVERIFY(Dll->vsk_get_file(Outline->Document(), "\\Organizer\\data\\Vault\\_~_~_notes.rtf", 0));
    QCOMPARE(PasswordRequests, 1);
    QCOMPARE(Icons->NodeIconIndex(Node("Vault")), 0);
    QCOMPARE(Icons->NodeIconIndex(Node("Vault\\Inside")), 4);
    QCOMPARE(Icons->NodeIconIndex(Node("Top\\Inner")), 2);
  }

  void protectedItemWithoutProtectedIconShowsItsStandardIcon() {
    // The scheme has no protected pair, so the locked item falls back to root0, the icon of any
    // top-level item.
    QVERIFY(!MakeScheme("root0,root1\n", {"root0", "root1"}).isEmpty());
    const QString path = MakeDocument({}, {}, true);
    QVERIFY(Outline->OpenDocument(path));
    QCOMPARE(Icons->NodeIconIndex(Node("Vault")), 0);
  }

  void treeIconsVisibleOffAtOpen() {
    // The option decides only whether the tree uses the images. They are loaded on opening all the
    // same, so they can be attached later.
    Options->SetTreeIconsVisible(false);
    const QString path = MakeDocument();
    QVERIFY(Outline->OpenDocument(path));
    QVERIFY(!Icons->Attached());
    // Switched on later: the list as it was loaded, the built-in images standing for the
    // missing scheme.
    QCOMPARE(Icons->ImageCount(), TBuiltInNodeIcons::Count);
    Icons->SetAttached(true);
    QCOMPARE(Icons->NodeIconIndex(Node("Top")), 0);
    // Closing detaches the images even though they were attached by hand. The next open attaches
    // them itself because the option is on again.
    Outline->CloseDocument();
    QVERIFY(!Icons->Attached());
    Options->SetTreeIconsVisible(true);
    QVERIFY(Outline->OpenDocument(path));
    QCOMPARE(Icons->NodeIconIndex(Node("Top")), 0);
  }

  // The scheme shipped beside the viewer: the eight standard names, masked, at two sizes.
  void shippedSchemeLoads() {
    TRegEx_HKCU(__TViewerOptions::EditorKey(), true)
        .WriteString("NodeGlyphsPath", QStringLiteral(OLV_BIN_DIR "/treenodes/scheme0"));
    QVERIFY(Outline->OpenDocument(MakeDocument()));
    QCOMPARE(Icons->SchemeNames(), TBuiltInNodeIcons::StandardNames());
    for (int i = 0; i < TBuiltInNodeIcons::Count; ++i) {
      // QIcon may hand out a smaller pixmap than requested, so the size is compared before any
      // pixel is read. At 32 the transparent corner is (0, 31) and the opaque centre (16, 16).
      for (int size : {16, 32}) {
        const QImage image = Icons->Image(i).pixmap(size, size).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(qAlpha(image.pixel(0, size - 1)), 0);
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
      }
    }
  }

  void theTreePaintsTheNodeIcons() {
    // The exact count needs a colour that nothing else in the row uses, neither text nor
    // selection.
    const QString path = MakeDocument({{"7.bmp", Bitmap(qRgb(250, 10, 20))}}, {{"Top", 7}});
    QVERIFY(Outline->OpenDocument(path));
    Tree->resize(300, 200);
    Tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(Tree.get()));
    // Fifteen of the sixteen pixels of each row of the icon (the transparent one excepted).
    QCOMPARE(PaintedPixels(*Tree, Node("Top"), qRgb(250, 10, 20)), 16 * 16 - 1);
    // Selecting the node must leave the custom icon untinted and unswapped, so the count stays at
    // 255.
    Tree->setCurrentItem(Node("Top"));
    QCOMPARE(PaintedPixels(*Tree, Node("Top"), qRgb(250, 10, 20)), 16 * 16 - 1);
    Icons->SetAttached(false);
    QCOMPARE(PaintedPixels(*Tree, Node("Top"), qRgb(250, 10, 20)), 0);
  }
};

QTEST_MAIN(TNodeIconsTest)
#include "TNodeIcons_qtest.moc"
