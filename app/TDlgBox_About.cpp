/*
 * Builds a four-page dialog, fills it once from a snapshot of facts and then only reacts to
 * clicks. The constructor creates the widgets first, then restores the page shown last, sets the
 * program labels, lists document and engine figures, and loads two RTF texts in the user's text
 * font. Clicked links from both texts go through one handler to the callback given by the owner.
 * The remembered page is shared by all instances of the dialog: it is written when one finishes
 * and read when the next is built.
 */
#include "TDlgBox_About.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ProductInfo.h"
// The control's header needs its find dialog complete.
#include "RxFindDialog.h"
#include "RxRichEdit.h"
#include "TVSK_DllWrapper.h"
#include "TWaitCursor.h"
#include "TextUtils.h"
#include "__TSelfViewerInfo.h"

namespace {

// Lives as long as the process and is not saved, so the first dialog of a run starts on the first
// page.
int RememberedPageIndex = 0;

// The major number sits in the upper 16 bits and the minor in the lower 16: 0x00010002 gives
// "1.2", and 0x0001000a gives "1.10", not "1.1".
QString VersionText(std::uint32_t version) {
  return QString::asprintf("%d.%d", int(version >> 16), int(version & 0xffff));
}

// Pads to eight digits so that checksums line up and compare easily: 0x1a2b is shown as
// 0x00001a2b.
QString ChecksumText(std::uint32_t sum) { return QString::asprintf("0x%08x", sum); }

// Wrapping keeps long lines inside the fixed width of the dialog, and mouse selection lets the
// user copy an address or contact. The object name is what findChild and style sheets go by.
QLabel *NewLabel(const char *name, const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// The page is created without a parent because addTab hands it to the tab widget, which then owns
// and deletes it. The order of calls decides the tab index, and with it the meaning of
// RememberedPageIndex.
QWidget *NewPage(const char *name, QTabWidget *pages, const QString &caption) {
  auto *page = new QWidget;
  page->setObjectName(QLatin1String(name));
  pages->addTab(page, caption);
  return page;
}

}  // namespace

// The facts are read only while the constructor runs and no reference to them is kept, so the
// pointers inside need to stay valid just that long. The open callback is kept and may be called
// at any time while the dialog lives.
TDlgBox_About::TDlgBox_About(QWidget *owner, const TAboutFacts &facts,
                             std::function<void(const QString &)> open)
    : QDialog(owner), FOpen(std::move(open)) {
  setObjectName(QStringLiteral("DlgBox_About"));
  setWindowTitle(QStringLiteral("About ..."));
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                 ~Qt::WindowContextHelpButtonHint);
  setFixedSize(332, 341);
  auto *layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1, 1);
  CancelBtn = new QPushButton(QStringLiteral("OK"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setDefault(true);
  // Closing through reject makes QDialog emit finished, which is what stores the current page; a
  // button that merely hid the window would lose it.
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);  // Escape does the same
  layout->addWidget(CancelBtn, 0, Qt::AlignRight);

  TabSheet1 = NewPage("TabSheet1", PageControl1, QStringLiteral("Program"));
  auto *program = new QVBoxLayout(TabSheet1);
  Label_AppTitle = NewLabel("Label_AppTitle", QString(), TabSheet1);
  QFont titleFont = Label_AppTitle->font();
  titleFont.setBold(true);
  // Scales the platform's own label font instead of naming a size: a 10-point font gives a
  // 14-point title.
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  Label_AppTitle->setFont(titleFont);
  Label_Copyright = NewLabel("Label_Copyright", QString(), TabSheet1);
  Label_URL = NewLabel("Label_URL", QString(), TabSheet1);
  Label_Contact = NewLabel("Label_Contact", QString(), TabSheet1);
  Label1 = NewLabel("Label1", QStringLiteral("Thank you for using Arbora Viewer !"), TabSheet1);
  for (QLabel *label : {Label_AppTitle, Label_Copyright, Label_URL, Label_Contact})
    program->addWidget(label);
  // The stretch takes the spare height, which keeps the thanks line at the bottom of the page and
  // the other labels at the top.
  program->addStretch(1);
  program->addWidget(Label1);

  TabSheet2 = NewPage("TabSheet2", PageControl1, QStringLiteral("Database"));
  auto *database = new QVBoxLayout(TabSheet2);
  ListView1 = new QTreeWidget(TabSheet2);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setColumnCount(2);
  ListView1->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
  ListView1->setRootIsDecorated(false);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->header()->setStretchLastSection(true);
  // The names are short and known: their column takes the width of the longest, the values
  // the rest.
  ListView1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  database->addWidget(ListView1);

  TabSheet3 = NewPage("TabSheet3", PageControl1, QStringLiteral("Readme"));
  TabSheet4 = NewPage("TabSheet4", PageControl1, QStringLiteral("License"));
  RxRichEdit1 = new TRxRichEdit(TabSheet3);
  RxRichEdit1->setObjectName(QStringLiteral("RxRichEdit1"));
  RxRichEdit2 = new TRxRichEdit(TabSheet4);
  RxRichEdit2->setObjectName(QStringLiteral("RxRichEdit2"));
  // The two text pages differ only in their widgets, so both are laid out here and share one link
  // handler.
  for (auto [page, edit] : {std::pair{TabSheet3, RxRichEdit1}, std::pair{TabSheet4, RxRichEdit2}}) {
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(edit);
    connect(edit, &TRxRichEdit::URLClick, this, &TDlgBox_About::RxRichEdit1URLClick);
  }

  // Clamped to the existing tabs, 0 to 3 here, so a stored index that no longer fits still selects
  // a page.
  PageControl1->setCurrentIndex(qBound(0, RememberedPageIndex, PageControl1->count() - 1));
  // Stays in scope until the constructor returns, and so covers the engine queries and the loading
  // of both texts.
  const TWaitCursor wait;
  Label_AppTitle->setText(AppTitle());
  Label_Copyright->setText(QLatin1String(ProductInfo::Copyright));
  Label_URL->setText(QLatin1String(ProductInfo::WebAddress));
  Label_Contact->setText(QLatin1String(ProductInfo::Contact));
  // The result is not needed: without a document or an engine the page simply shows an empty list.
  FillDatabaseStatistics(ListView1, facts);
  ApplyTextFont(RxRichEdit1, facts.TextDefFont, ReadmeText());
  ApplyTextFont(RxRichEdit2, facts.TextDefFont, LicenseText());
  // Connected to finished rather than run from the destructor, so the page is stored as soon as
  // the dialog closes, even if the object is deleted later.
  connect(this, &QDialog::finished, this, &TDlgBox_About::FormDestroy);
}

TDlgBox_About::~TDlgBox_About() = default;

void TDlgBox_About::FormDestroy() { RememberedPageIndex = PageControl1->currentIndex(); }

int TDlgBox_About::RememberedPage() { return RememberedPageIndex; }

QString TDlgBox_About::AppTitle() {
  return QStringLiteral("Arbora Viewer ") + QString::number(1) + QLatin1Char('.') +
         QString::number(0) + QStringLiteral("b-5");
}

// Face, size and colour come from the description, with Verdana, 9 and 0x008000 passed as the
// fallbacks. They are applied twice: as defaults before loading, and over the whole document
// afterwards, because the RTF brings a font table and size of its own.
void TDlgBox_About::ApplyTextFont(TRxRichEdit *edit, const QString &description,
                                  const QString &text) {
  const QFont font = MyTools::DecodeQFont(description, QStringLiteral("Verdana"), 9);
  const QColor colour = MyTools::ColorToQColor(MyTools::DecodeFontColor(description, 0x008000));
  edit->SetDefaultAttributes(font, colour);
  // The texts are RTF source, so plain-text mode is turned off before the load. They hold ASCII
  // characters only, which makes their UTF-8 bytes the same as the ANSI bytes the RTF header
  // announces.
  edit->SetPlainText(false);
  edit->LoadFromData(text.toUtf8());
  // This cursor is separate from the one the control shows, so selecting everything for the merge
  // does not appear on screen as a selection.
  QTextCursor all(edit->document());
  all.select(QTextCursor::Document);
  QTextCharFormat format;
  format.setFont(font);
  format.setForeground(colour);
  all.mergeCharFormat(format);
  edit->SetSelection(0, 0);
}

// Only the escaped space is decoded: "guide%20book" becomes "guide book", while other percent
// escapes pass through as they are. Without a callback the click does nothing.
void TDlgBox_About::RxRichEdit1URLClick(const QString &link) {
  QString target = link;
  target.replace(QStringLiteral("%20"), QStringLiteral(" "));
  if (FOpen) FOpen(target);
}

// Rows appear in the order of the calls below. A row with two empty texts is a spacer, and one
// with the value "----" heads a section.
bool TDlgBox_About::FillDatabaseStatistics(QTreeWidget *list, const TAboutFacts &facts) {
  list->clear();
  // This check comes before the engine is dereferenced below; handle 0 stands for no open
  // document.
  if (facts.DocumentPath.isEmpty() || facts.Document == 0 || !facts.Engine) return false;
  auto row = [list](const QString &name, const QString &value) {
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{name, value}));
  };
  const TVSK_DllWrapper &engine = *facts.Engine;
  const vsk_handle doc = facts.Document;
  row(QStringLiteral("Current File"), facts.DocumentPath);
  // The package section appears only for a document that came out of a self-viewing executable; a
  // null Package skips it like a plain file does.
  if (facts.Package && facts.Package->IsPackage()) {
    const __TSelfViewerInfo &p = *facts.Package;
    row(QString(), QString());
    row(QStringLiteral("Package"), QStringLiteral("----"));
    row(QStringLiteral("Type"), QStringLiteral("Self viewing executable"));
    row(QStringLiteral("Version"), VersionText(std::uint32_t(p.Version)));
    row(QStringLiteral("Publisher"), p.Publisher);
    row(QStringLiteral("Copyright"), p.Copyright);
    row(QStringLiteral("URL"), p.Url);
    row(QStringLiteral("Contact"), p.Contact);
    row(QStringLiteral("Source"), p.Source);
    row(QStringLiteral("ViewerChecksum"), ChecksumText(p.Viewer.Checksum));
    row(QStringLiteral("EngineChecksum"), ChecksumText(p.Engine.Checksum));
    row(QStringLiteral("DataChecksum"), ChecksumText(p.Document.Checksum));
  }
  row(QString(), QString());
  row(QStringLiteral("Statistic"), QStringLiteral("----"));
  // The first four figures are asked from the engine now, with the document's handle, whereas the
  // item, link and icon counts come from the snapshot and are as old as it is.
  row(QStringLiteral("Block Count"), QString::number(engine.vsk_get_blockcount(doc)));
  row(QStringLiteral("Total Size"), QString::number(engine.vsk_get_totalsize(doc)));
  row(QStringLiteral("Fragment Size"), QString::number(engine.vsk_get_fragmentsize(doc)));
  row(QStringLiteral("Stream Size"), QString::number(engine.vsk_get_streamsize(doc)));
  row(QStringLiteral("Outline Items"), QString::number(facts.OutlineItems));
  row(QStringLiteral("Item Links"), QString::number(facts.ItemLinks));
  row(QStringLiteral("Current Node"), facts.CurrentNode);
  row(QStringLiteral("Node Icons"), QString::number(facts.NodeIcons));
  row(QString(), QString());
  row(QStringLiteral("Database Engine"), QStringLiteral("----"));
  row(QStringLiteral("Filename"), QString::fromStdString(engine.Path()));
  row(QStringLiteral("Version"), VersionText(engine._get_version()));
  row(QStringLiteral("Copyright"), QString::fromUtf8(engine._get_copyright()));
  row(QStringLiteral("Contact"), QString::fromUtf8(engine._get_contactmsg()));
  return true;
}

// In RTF the space after a control word such as \par ends the word and is not shown. Text that
// follows without it would be read as part of the word, so keep it when editing. The size \fs18
// counts half points, which makes 9 points.
QString TDlgBox_About::ReadmeText() {
  return QStringLiteral(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Verdana;}}\\f0\\fs18"
      "{\\b Arbora Viewer}\\par "
      "Arbora Viewer shows Arbora outline documents (.olv): the tree of items on the left, the "
      "selected item's note or web page on the right, its attachments and the items it links "
      "to below.\\par\\par "
      "{\\b A short guide}\\par "
      "- Open a document with File > Open, or name it on the command line.\\par "
      "- Click an item in the outline to read its note; Back and Forward return to the items "
      "you visited.\\par "
      "- File > Find searches titles, notes, file names and file contents; F3 finds the next "
      "hit.\\par "
      "- Double-click an attachment to open it, or export it into a folder.\\par "
      "- File > Convert Databases into EXE makes a self-viewing executable: one file that "
      "carries the viewer, the engine and the document, and opens the document when "
      "started.\\par\\par "
      "The user guide and news: https://arbora.example/guide%20book/\\par}");
}

// Written by the same RTF rules as the read-me; literal braces or backslashes in new text would
// need a backslash before them.
QString TDlgBox_About::LicenseText() {
  return QStringLiteral(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Verdana;}}\\f0\\fs18"
      "{\\b Licence}\\par "
      "Arbora Viewer is free to use, copy and give away, unchanged, together with the documents "
      "you make with it, including as a self-viewing executable.\\par\\par "
      "The program comes as it is, without any warranty: the authors are not liable for any "
      "damage or loss that comes from using it. Keep copies of the documents that matter to "
      "you.\\par\\par "
      "The program uses SQLite (public domain), zlib, Zstandard, libsodium and Qt, each under "
      "its own licence.\\par\\par "
      "Copyright (c) 2026 The Arbora authors. https://arbora.example/\\par}");
}
