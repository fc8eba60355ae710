/*
 * Shows a note in a rich-text control and handles what the user does with it: menus, keys, links
 * and searching. A note's file is read up to a size limit and its bytes are handed to the control,
 * while fonts, colours and display switches are taken from the viewer options in separate calls. A
 * clicked link is kept in FClickedLink, because the link menu's commands run only after the
 * click's handler has returned. Opening addresses, going to items and showing the caret's position
 * are left to the host. Host and options may both be null, and each use checks for that.
 */
#include "TFrame_RTFViewer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ITextPaneHost.h"
#include "MsgBox.h"
// The control's header needs its find dialog complete.
#include "RxFindDialog.h"
#include "RxRichEdit.h"
#include "TextUtils.h"
#include "__TViewerOptions.h"

namespace {

// Failed also covers a file that became shorter while it was read. TooLarge is separate so that
// the user can be told the size.
enum class TNoteRead { Read, Failed, TooLarge };

// Reads a regular file, at most the size it had when it was opened (a file that grows meanwhile
// or claims size 0, as special files do, is not read beyond that). Never waits for a writer.
TNoteRead ReadNoteFile(const QString &path, QByteArray &data, qint64 &size) {
  // O_NONBLOCK keeps the open from hanging on a named pipe, and O_CLOEXEC keeps the descriptor
  // from programs started meanwhile. The kind of file is checked afterwards on the descriptor, so
  // the check applies to the very file that is read, even if the path is replaced.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return TNoteRead::Failed;
  struct stat st {};
  TNoteRead result = TNoteRead::Failed;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    size = st.st_size;
    // Checked before the buffer is resized, so the limit also bounds the memory taken.
    if (size > TFrame_RTFViewer::MaxNoteBytes) {
      result = TNoteRead::TooLarge;
    } else {
      data.resize(qsizetype(size));
      qint64 done = 0;
      while (done < size) {
        // One read may return less than was asked for, so the loop goes on from done until the
        // whole size is there. An interrupted call is repeated; 0 means that the file ended early.
        const ssize_t count = ::read(fd, data.data() + done, size_t(size - done));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        done += count;
      }
      // If 100 bytes were expected and the file ended after 60, data keeps the 60 but the result
      // is Failed. An empty file skips the loop, and 0 == 0 makes it Read with no data.
      data.truncate(qsizetype(done));
      result = done == size ? TNoteRead::Read : TNoteRead::Failed;
    }
  }
  ::close(fd);
  return result;
}

bool StartsWithNoCase(const QString &text, QLatin1StringView prefix) {
  return MyTools::StartsWithAscii(text, QString(prefix));
}

}  // namespace

// Options and host are only borrowed: nothing here deletes them, so they must outlive the frame or
// be null. The control and the menus are children of the frame, and Qt deletes them with it.
TFrame_RTFViewer::TFrame_RTFViewer(__TViewerOptions *options, ITextPaneHost *host, QWidget *parent)
    : TViewerFrame(parent), FOptions(options), FHost(host) {
  setObjectName(QStringLiteral("Frame_RTFViewer"));
  setFocusPolicy(Qt::StrongFocus);

  RxRichEdit1 = new TRxRichEdit(this);
  RxRichEdit1->setObjectName(QStringLiteral("RxRichEdit1"));
  QFont formFont(QStringLiteral("MS Sans Serif"));
  formFont.setPixelSize(11);
  RxRichEdit1->setFont(formFont);
  // Replaces the control's built-in context menu by a signal, which opens PopMenu_RTF instead.
  RxRichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
  // Focus given to the frame goes on to the control, so keys work wherever the focus was set.
  setFocusProxy(RxRichEdit1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(RxRichEdit1);

  // The signal also comes from the keyboard's menu key. The handler expects a mouse button, so the
  // right one is passed in either case.
  connect(RxRichEdit1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { RxRichEdit1MouseDown(Qt::RightButton, at); });
  // Both signals are needed: the caret can move with nothing selected, and a selection can change
  // without the caret moving. When both fire, the position is simply shown twice.
  connect(RxRichEdit1, &QTextEdit::cursorPositionChanged, this,
          &TFrame_RTFViewer::RxRichEdit1SelectionChange);
  connect(RxRichEdit1, &QTextEdit::selectionChanged, this,
          &TFrame_RTFViewer::RxRichEdit1SelectionChange);
  connect(RxRichEdit1, &TRxRichEdit::TextNotFound, this,
          &TFrame_RTFViewer::RxRichEdit1TextNotFound);
  connect(RxRichEdit1, &TRxRichEdit::URLClick, this, &TFrame_RTFViewer::RxRichEdit1URLClick);

  // Has to come after the control is created, since the shortcuts are attached to it.
  BuildMenus();
  hide();
}

TFrame_RTFViewer::~TFrame_RTFViewer() = default;

// Makes a menu entry and connects it to a method of this frame. A null handler gives an entry that
// does nothing but close the menu, as Cancel1 does.
QAction *TFrame_RTFViewer::AddCommand(QMenu *menu, const char *name, const QString &caption,
                                      const QString &hint, void (TFrame_RTFViewer::*handler)()) {
  QAction *action = menu->addAction(caption);
  action->setObjectName(QLatin1String(name));
  action->setStatusTip(hint);
  // The keys shown in the menu act while it is open; the control has its own keys otherwise.
  action->setShortcutContext(Qt::WidgetShortcut);
  if (handler) connect(action, &QAction::triggered, this, handler);
  return action;
}

void TFrame_RTFViewer::BuildMenus() {
  PopMenu_URL = new QMenu(this);
  PopMenu_URL->setObjectName(QStringLiteral("PopMenu_URL"));
  Menu_OpenInplace = AddCommand(PopMenu_URL, "Menu_OpenInplace", "Open URL in-place", QString(),
                                &TFrame_RTFViewer::Menu_OpenInplaceClick);
  Menu_OpenDefault = AddCommand(PopMenu_URL, "Menu_OpenDefault", "Open URL in default browser",
                                QString(), &TFrame_RTFViewer::Menu_OpenDefaultClick);
  Menu_CopyURL = AddCommand(PopMenu_URL, "Menu_CopyURL", "Copy URL to clipboard", QString(),
                            &TFrame_RTFViewer::Menu_CopyURLClick);
  PopMenu_URL->addSeparator();
  Cancel1 = AddCommand(PopMenu_URL, "Cancel1", "Cancel", QString(), nullptr);
  // The captions depend on the link clicked, so they are set each time just before the menu
  // appears.
  connect(PopMenu_URL, &QMenu::aboutToShow, this, &TFrame_RTFViewer::PopMenu_URLPopup);

  PopMenu_RTF = new QMenu(this);
  PopMenu_RTF->setObjectName(QStringLiteral("PopMenu_RTF"));
  Menu_Copy = AddCommand(PopMenu_RTF, "Menu_Copy", "Copy", "Copy the selected text to clipboard",
                         &TFrame_RTFViewer::Menu_CopyClick);
  Menu_Copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  PopMenu_RTF->addSeparator();
  Menu_FindText = AddCommand(PopMenu_RTF, "Menu_FindText", "Find Text ...",
                             "Search the text for a word", &TFrame_RTFViewer::Menu_FindTextClick);
  Menu_FindText->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
  PopMenu_RTF->addSeparator();
  Menu_OpenAsURL = AddCommand(PopMenu_RTF, "Menu_OpenAsURL", "Open as URL",
                              "Launch default web browser to open selected text as URL",
                              &TFrame_RTFViewer::Menu_OpenAsURLClick);
  Menu_OpenAsURL->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Return));
  PopMenu_RTF->addSeparator();
  Menu_SelectAll =
      AddCommand(PopMenu_RTF, "Menu_SelectAll", "Select All", "Select all text and objects",
                 &TFrame_RTFViewer::Menu_SelectAllClick);
  Menu_SelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  connect(PopMenu_RTF, &QMenu::aboutToShow, this, &TFrame_RTFViewer::PopMenu_RTFPopup);

  // The control copies and selects all on its own keys; the other two commands need keys of
  // their own, which check what the menu would have enabled.
  auto *find = new QShortcut(Menu_FindText->shortcut(), RxRichEdit1);
  find->setContext(Qt::WidgetShortcut);
  connect(find, &QShortcut::activated, this, [this] {
    if (FHost && FHost->DocumentOpen() && !RxRichEdit1->document()->isEmpty()) Menu_FindTextClick();
  });
  // Return and the keypad's Enter are different keys to Qt, while the menu can show just one of
  // them.
  for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Return),
                                   QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Enter)}) {
    auto *open = new QShortcut(keys, RxRichEdit1);
    open->setContext(Qt::WidgetShortcut);
    // Only the open document is checked here, because Menu_OpenAsURLClick looks at the selection
    // itself.
    connect(open, &QShortcut::activated, this, [this] {
      if (FHost && FHost->DocumentOpen()) Menu_OpenAsURLClick();
    });
  }
}

// ---- text ----

void TFrame_RTFViewer::Clear() {
  RxRichEdit1->Clear();
}

// Turns the font description from the options into the control's default font and colour. Without
// options the description is empty, and the decoders have just the values passed beside it to go
// by: Verdana, 9 and green.
void TFrame_RTFViewer::ResetTextFormat() {
  const QString description = FOptions ? FOptions->TextDefFont() : QString();
  QFont font(MyTools::DecodeFontFace(description, QStringLiteral("Verdana")));
  const int size = MyTools::DecodeFontSize(description, 9);
  // Qt accepts only point sizes above zero, so for others the font keeps the size it was created
  // with.
  if (size > 0) font.setPointSize(size);
  // Starts with no style set, so a description the decoder takes nothing from gives a regular
  // font. The styles are bits and can be combined.
  MyTools::TFontStyles styles = 0;
  MyTools::DecodeFontStyles(description, styles);
  font.setBold(styles & MyTools::fsBold);
  font.setItalic(styles & MyTools::fsItalic);
  font.setUnderline(styles & MyTools::fsUnderline);
  font.setStrikeOut(styles & MyTools::fsStrikeOut);
  const int colour = MyTools::DecodeFontColor(description, MyTools::clGreen);
  RxRichEdit1->SetDefaultAttributes(font, MyTools::ColorToQColor(colour));
}

// The size is given in bytes and the limit in whole MiB, by integer division, so a limit that is
// not a multiple of 1 MiB would be shown rounded down.
void TFrame_RTFViewer::ReportNoteTooLarge(qint64 size) {
  MyTools::MsgBox(QStringLiteral("The note is %1 bytes long, more than the %2 MiB a note may "
                                 "have, and is not shown.")
                      .arg(size)
                      .arg(MaxNoteBytes / (1024 * 1024)));
}

// Returns false only when the path is empty or names no file, and then says nothing to the user.
// True means that the path was dealt with, which includes a note that was too large or unreadable
// and ended in a message. In those two cases the pane's former text stays.
bool TFrame_RTFViewer::LoadTextFile(const QString &path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
  QByteArray data;
  qint64 size = 0;
  const TNoteRead read = ReadNoteFile(path, data, size);
  if (read == TNoteRead::TooLarge) {
    ReportNoteTooLarge(size);
    return true;
  }
  if (read == TNoteRead::Read)
    LoadTextData(data);
  else
    MyTools::MsgBox(QStringLiteral("Fails to load text file."));
  return true;
}

void TFrame_RTFViewer::LoadTextData(const QByteArray &data) {
  // The control's reader interprets RTF whatever the plain-text setting; plain text only
  // changes what is shown of it.
  try {
    // A failure while loading, such as running out of memory, is turned into a message here, as an
    // exception must not travel through Qt's event loop.
    RxRichEdit1->LoadFromData(data);
  } catch (const std::exception &) {
    MyTools::MsgBox(QStringLiteral("Fails to load text file."));
  }
}

void TFrame_RTFViewer::ApplyTextOptions() {
  // Passes on every switch each time, so it can be called after any change of the options. Without
  // options the control keeps its current settings.
  if (FOptions) {
    RxRichEdit1->SetURLDetection(FOptions->URLDetection());
    RxRichEdit1->SetPlainText(FOptions->PlainText());
    RxRichEdit1->SetWordSelection(FOptions->WordSelection());
    RxRichEdit1->SetWordWrap(FOptions->WordWrap());
    RxRichEdit1->SetBackgroundColor(MyTools::ColorToQColor(FOptions->TextBkColor()));
  }
  // The hint's short part is empty: no tool tip, the banner goes to the hint line.
  RxRichEdit1->setToolTip(QString());
  RxRichEdit1->setStatusTip(FHost ? FHost->IdleBannerText() : QString());
}

void TFrame_RTFViewer::ShowCaretPosition() {
  if (!FHost) return;
  // The control counts lines and columns from zero and the panel from one, so the start of a note
  // shows as "1 : 1".
  FHost->SetCaretStatus(QStringLiteral("%1 : %2")
                            .arg(RxRichEdit1->CaretLine() + 1)
                            .arg(RxRichEdit1->CaretColumn() + 1));
}

// Passes the range on as it is and returns true even if the control could not select all of it.
bool TFrame_RTFViewer::SelectRange(int start, int length) {
  RxRichEdit1->SetSelection(start, length);
  return true;
}

// ---- control events ----

void TFrame_RTFViewer::RxRichEdit1MouseDown(Qt::MouseButton button, const QPoint &at) {
  if (button != Qt::RightButton) return;
  // popup returns at once. Qt emits aboutToShow first, so PopMenu_RTFPopup has set which entries
  // are enabled by the time the menu is seen.
  PopMenu_RTF->popup(RxRichEdit1->mapToGlobal(at));
}

void TFrame_RTFViewer::RxRichEdit1SelectionChange() {
  ShowCaretPosition();
}

void TFrame_RTFViewer::RxRichEdit1TextNotFound() {
  MyTools::MsgBox(QStringLiteral("Text not found in the rest content!"));
}

// A note's link to another item of the document: "olvitem:" and the item's engine names,
// percent-encoded and joined by "/", optionally followed by "#anchor" (which the pane ignores).
QString TFrame_RTFViewer::ItemPathOfLink(const QString &link) {
  // An empty result means that the link is not of this kind, which the click handler relies on. A
  // bare "olvitem:" is not empty: it gives the path of the root, \\Organizer\\data\\.
  if (!link.startsWith(QLatin1String("olvitem:"), Qt::CaseInsensitive)) return {};
  // The prefix has 8 characters. From the rest, such as A/B%20C#top, the part before the first #
  // is kept, here A/B%20C, and the loop makes it \\Organizer\\data\\A\\B C\\.
  const QString names = link.mid(8).section(QLatin1Char('#'), 0, 0);
  QString path = QStringLiteral("\\Organizer\\data\\");
  // Splitting comes before decoding, so a name that contains a slash, written %2F, stays one name.
  // Leading or doubled slashes add no empty names.
  for (const QString &name : names.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    path += QUrl::fromPercentEncoding(name.toUtf8()) + QLatin1Char('\\');
  return path;
}

// Links to items are dealt with first and end here, even when there is no host or the item is not
// found, so they are never handed to the desktop or the browser.
void TFrame_RTFViewer::RxRichEdit1URLClick(const QString &link) {
  const QString itemPath = ItemPathOfLink(link);
  if (!itemPath.isEmpty()) {
    if (FHost) FHost->GotoItemPath(itemPath);
    return;
  }
  // Stored before the menu opens, since popup does not wait for a choice and the menu's handlers
  // read the link from this field later. It stays set until the next click on an address.
  FClickedLink = link;
  if (FOptions && FOptions->URLActionMenu())
    PopMenu_URL->popup(QCursor::pos());
  else
    Menu_OpenDefaultClick();
}

// ---- link menu ----

void TFrame_RTFViewer::PopMenu_URLPopup() {
  // One set of captions for each kind of link. For mail the in-place texts are empty, because that
  // entry is hidden.
  struct TCaptions {
    bool inplaceVisible;
    const char *inplace, *inplaceHint, *open, *openHint, *copy, *copyHint;
  };
  static constexpr TCaptions file{true,
                                  "Open UNC In-place",
                                  "Open UNC within the embedded browser",
                                  "Open UNC with default program",
                                  "Open UNC with default program",
                                  "Copy UNC name to clipboard",
                                  "Copy UNC name to clipboard"};
  static constexpr TCaptions mail{false,
                                  "",
                                  "",
                                  "Write to ...",
                                  "Compose and send out e-mail ...",
                                  "Copy address to clipboard",
                                  "Copy e-mail address to clipboard"};
  static constexpr TCaptions web{true,
                                 "Open URL In-place",
                                 "Navigate URL within embedded web browser",
                                 "Open URL in external browser",
                                 "Navigate URL within default web browser",
                                 "Copy URL to clipboard",
                                 "Copy URL address to clipboard"};
  // The prefixes are compared without regard to case. Whatever is neither a file nor a mail link
  // counts as web, including an address that starts with www and has no scheme.
  const TCaptions &kind = StartsWithNoCase(FClickedLink, QLatin1StringView("file:"))     ? file
                          : StartsWithNoCase(FClickedLink, QLatin1StringView("mailto:")) ? mail
                                                                                         : web;
  Menu_OpenInplace->setVisible(kind.inplaceVisible);
  // A hidden entry keeps its old captions, which does no harm as they are set again before it is
  // next shown.
  if (kind.inplaceVisible) {
    Menu_OpenInplace->setText(QLatin1String(kind.inplace));
    Menu_OpenInplace->setStatusTip(QLatin1String(kind.inplaceHint));
  }
  Menu_OpenDefault->setText(QLatin1String(kind.open));
  Menu_OpenDefault->setStatusTip(QLatin1String(kind.openHint));
  Menu_CopyURL->setText(QLatin1String(kind.copy));
  Menu_CopyURL->setStatusTip(QLatin1String(kind.copyHint));
}

// Gives the link as the commands use it. Only %20 is turned into a space, so a%20b becomes "a b"
// while other escapes stay as they are; FClickedLink itself is not changed.
QString TFrame_RTFViewer::ClickedAddress() const {
  QString address = FClickedLink;
  address.replace(QLatin1String("%20"), QLatin1String(" "));
  return address;
}

void TFrame_RTFViewer::Menu_OpenInplaceClick() {
  if (FHost) FHost->OpenInBrowser(ClickedAddress(), false, false);
}

void TFrame_RTFViewer::Menu_OpenDefaultClick() {
  if (FHost) FHost->ShellOpen(ClickedAddress());
}

void TFrame_RTFViewer::Menu_CopyURLClick() {
  QString address = ClickedAddress();
  // Removes the 7 characters of "mailto:", so the bare mail address lands on the clipboard. Other
  // links keep their scheme.
  if (StartsWithNoCase(address, QLatin1StringView("mailto:"))) address.remove(0, 7);
  QApplication::clipboard()->setText(address);
}

// ---- text menu ----

bool TFrame_RTFViewer::SelectionIsAddress() const {
  // A loose test that only rules out selections with nothing to open: fewer than two characters,
  // or nothing but white space and pictures, which appear in the text as object replacement
  // characters. Whether the text can be an address is left to MakeURL.
  if (RxRichEdit1->SelLength() < 2) return false;
  for (const QChar c : RxRichEdit1->SelText())
    if (!c.isSpace() && c != QChar::ObjectReplacementCharacter) return true;
  return false;
}

void TFrame_RTFViewer::PopMenu_RTFPopup() {
  // A missing host counts as no open document, which disables all four commands. The shortcuts
  // repeat these conditions, so a change here has to be made in BuildMenus too.
  const bool open = FHost && FHost->DocumentOpen();
  const bool hasText = !RxRichEdit1->document()->isEmpty();
  Menu_Copy->setEnabled(open && RxRichEdit1->SelLength() >= 1);
  Menu_OpenAsURL->setEnabled(open && SelectionIsAddress());
  Menu_SelectAll->setEnabled(open && hasText);
  Menu_FindText->setEnabled(open && hasText);
}

void TFrame_RTFViewer::Menu_CopyClick() {
  RxRichEdit1->copy();
}

void TFrame_RTFViewer::Menu_SelectAllClick() {
  RxRichEdit1->selectAll();
}

void TFrame_RTFViewer::Menu_FindTextClick() {
  RxRichEdit1->ShowFindDialog(QString());
}

void TFrame_RTFViewer::Menu_OpenAsURLClick() {
  // Repeated here because the shortcut comes without the menu's check of the selection.
  if (!SelectionIsAddress()) return;
  QString address = RxRichEdit1->SelText();
  address.replace(QLatin1String("%20"), QLatin1String(" "));
  // MakeURL has the last word: when it refuses the text, nothing is opened and no message appears.
  if (!MyTools::MakeURL(address)) return;
  if (FHost) FHost->ShellOpen(address);
}
