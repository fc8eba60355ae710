#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

namespace MyTools {

// Button and icon flags of MsgBox, combined bitwise (the low nibble picks the buttons, the next
// one the icon).
enum MsgBoxFlags : unsigned {
  MsgBoxOk = 0x0,
  MsgBoxOkCancel = 0x1,
  MsgBoxYesNoCancel = 0x3,
  MsgBoxYesNo = 0x4,
  MsgBoxIconError = 0x10,
  MsgBoxIconQuestion = 0x20,
  MsgBoxIconWarning = 0x30,
  MsgBoxIconInformation = 0x40,
  // The second button (No of Yes/No and Yes/No/Cancel, Cancel of OK/Cancel) is the default.
  MsgBoxDefaultButton2 = 0x100,
};

// What MsgBox returns: the code of the pressed button.
enum MsgBoxButton : int {
  ButtonOk = 1,
  ButtonCancel = 2,
  ButtonYes = 6,
  ButtonNo = 7,
};

// Shows a modal message box captioned with the application title and returns the pressed
// button. Every message box of the program goes through here. The default is an error box with
// an OK button. Closing the box without a button answers Cancel (or No, or OK where those are
// the only way out).
int MsgBox(const QString &text, unsigned flags = MsgBoxIconError | MsgBoxOk);

// The caption of every box: the title set here, else the application's display name.
void SetApplicationTitle(const QString &title);
QString ApplicationTitle();

// One box as the hook sees it.
struct MsgBoxRequest {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  unsigned flags = 0;  // as passed to MsgBox
};

// Test seam: while a hook is installed, MsgBox shows nothing and returns what the hook returns.
using MsgBoxHook = std::function<int(const MsgBoxRequest &)>;
// Installs the hook (an empty one restores the real boxes) and returns the previous one.
MsgBoxHook SetMsgBoxHook(MsgBoxHook hook);

// For tests: while alive, answers every box (with the queued answers first, then the default
// answer) and records each one. Restores the previous hook when destroyed.
class TMsgBoxRecorder {
 public:
  explicit TMsgBoxRecorder(int defaultAnswer = ButtonOk);
  ~TMsgBoxRecorder();
  TMsgBoxRecorder(const TMsgBoxRecorder &) = delete;
  TMsgBoxRecorder &operator=(const TMsgBoxRecorder &) = delete;

  // Answers for the next boxes, in order.
  void QueueAnswers(const QList<int> &answers) { m_answers.append(answers); }
  void SetDefaultAnswer(int answer) { m_defaultAnswer = answer; }

  const QList<MsgBoxRequest> &Boxes() const { return m_boxes; }
  QStringList Texts() const;
  int Count() const { return static_cast<int>(m_boxes.size()); }
  void ClearRecord() { m_boxes.clear(); }

 private:
  int Answer(const MsgBoxRequest &request);

  MsgBoxHook m_previous;
  QList<MsgBoxRequest> m_boxes;
  QList<int> m_answers;
  int m_defaultAnswer;
};

}  // namespace MyTools
