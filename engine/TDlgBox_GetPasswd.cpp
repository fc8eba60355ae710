/*
 * Asks the user for a password in a small modal dialog and hands it over as UTF-8, overwriting its
 * own copies where it can. AskPassword builds the dialog, runs it or passes it to the installed
 * hook, and takes the text from the edit. Order matters: the dialog is destroyed before the typed
 * text is wiped, because WipeSecret overwrites a Qt text only when nothing else shares its buffer.
 */
#include "TDlgBox_GetPasswd.h"

#include <string.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// Built on first use, so a hook can be installed as early as static initialisation;
// SetPasswordDialogHook and AskPassword share this one slot.
TPasswordDialogHook &DialogHook() {
  static TPasswordDialogHook hook;
  return hook;
}

QPixmap KeyPicture(const QStyle *style) {
  const QIcon themed = QIcon::fromTheme(QStringLiteral("dialog-password"));
  const QIcon icon = themed.isNull() ? style->standardIcon(QStyle::SP_MessageBoxQuestion) : themed;
  return icon.pixmap(32, 32);
}

}  // namespace

TDlgBox_GetPasswd::TDlgBox_GetPasswd(const QString &title, QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TDlgBox_GetPasswd"));
  setWindowTitle(title);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  // The controls have fixed positions inside this size: the edit and Cancel both end at x = 306
  // (64 + 242 and 231 + 75), which leaves the same 16 pixel margin that Image1 has on the left.
  setFixedSize(322, 118);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(16, 16, 32, 32);
  Image1->setPixmap(KeyPicture(style()));

  Label1 = new QLabel(QStringLiteral("Enter password:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(64, 14, 242, 16);

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(64, 34, 242, 24);
  Edit1->setEchoMode(QLineEdit::Password);
  Edit1->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
  Edit1->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  Label1->setBuddy(Edit1);

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setGeometry(146, 78, 75, 25);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });

  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setGeometry(231, 78, 75, 25);
  // Escape rejects the dialog, which is the cancel button's way out too.
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });

  Edit1->setFocus();
}

TDlgBox_GetPasswd::~TDlgBox_GetPasswd() {
  // Best effort: the edit keeps no copy of the text once it is emptied.
  Edit1->clear();
}

void TDlgBox_GetPasswd::showEvent(QShowEvent *event) {
  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  QDialog::showEvent(event);
}

TPasswordDialogHook SetPasswordDialogHook(TPasswordDialogHook hook) {
  TPasswordDialogHook previous = std::move(DialogHook());
  DialogHook() = std::move(hook);
  return previous;
}

bool AskPassword(const QString &title, std::string &password, const QString &notice) {
  int result = TDlgBox_GetPasswd::mrNone;
  QString typed;
  {
    TDlgBox_GetPasswd dialog(title);
    if (!notice.isEmpty()) {
      dialog.Label1->setWordWrap(true);
      // Makes room for a wrapped second line: the label now ends at y = 32, just above the edit at
      // 34.
      dialog.Label1->setGeometry(64, 2, 242, 30);
      dialog.Label1->setText(notice + QStringLiteral(" Enter password:"));
    }
    result = DialogHook() ? DialogHook()(dialog) : dialog.exec();
    typed = dialog.Edit1->text();
  }
  // Closing the window or pressing Escape gives 0 and Cancel gives 2, so whatever is not OK counts
  // as a refusal.
  if (result != TDlgBox_GetPasswd::mrOk) {
    WipeSecret(typed);
    return false;
  }
  QByteArray utf8 = typed.toUtf8();
  WipeSecret(typed);
  // Wiped before assign, which may move to a larger buffer and release the old one with its
  // characters still in it.
  WipeSecret(password);
  password.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
  WipeSecret(utf8);
  return true;
}

void WipeSecret(std::string &text) {
  // Unlike a plain memset, explicit_bzero is not optimised away although the text is emptied right
  // after.
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

void WipeSecret(QByteArray &text) {
  // Only a buffer of our own is wiped; a shared one belongs to another text as well.
  if (!text.isEmpty() && text.isDetached())
    explicit_bzero(text.data(), static_cast<size_t>(text.size()));
  text.clear();
}

void WipeSecret(QString &text) {
  // As above: a text still shared (with the edit, say) is released, not overwritten.
  if (!text.isEmpty() && text.isDetached())
    explicit_bzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
  text.clear();
}
