#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

// The modal password dialog: a prompt, a picture and one edit that echoes "*" for every
// character. OK ends it with modal result 1, Cancel with 2; closing it any other way gives 0.
class TDlgBox_GetPasswd : public QDialog {
  Q_OBJECT

 public:
  enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

  explicit TDlgBox_GetPasswd(const QString &title, QWidget *parent = nullptr);
  ~TDlgBox_GetPasswd() override;

  QLabel *Label1 = nullptr;
  QLabel *Image1 = nullptr;
  QLineEdit *Edit1 = nullptr;
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

 protected:
  void showEvent(QShowEvent *event) override;
};

// Test seam: while a hook is installed, AskPassword shows no dialog; the hook gets the dialog as
// built (caption, controls) and returns the modal result in place of the user.
using TPasswordDialogHook = std::function<int(TDlgBox_GetPasswd &dialog)>;
// Installs the hook (an empty one restores the real dialog) and returns the previous one.
TPasswordDialogHook SetPasswordDialogHook(TPasswordDialogHook hook);

// Asks for a password under title. True, with the typed text (UTF-8) in password, when the user
// confirmed with OK (an empty text included); false, password unchanged, otherwise. The former
// content of password is wiped before it is replaced.
// A notice (a wrong password before, say) stands above the edit in place of the plain prompt.
bool AskPassword(const QString &title, std::string &password, const QString &notice = QString());

// Overwrites the text's characters with zeros, then empties it.
void WipeSecret(std::string &text);
void WipeSecret(QByteArray &text);
void WipeSecret(QString &text);
