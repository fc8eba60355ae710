/*
 * Turns a text and its flags into a request and gets the answer in one of three ways: from an
 * installed hook, from a fixed reply after writing to stderr, or from a real modal box. The title
 * and the hook are process-wide state kept in function statics. A recorder puts itself in as the
 * hook and holds the previous one, so nested recorders must be destroyed in reverse order of their
 * creation.
 */
#include "MsgBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdio>

namespace MyTools {
namespace {

MsgBoxHook &CurrentHook() {
  static MsgBoxHook hook;
  return hook;
}

QString &TitleOverride() {
  static QString title;
  return title;
}

MsgBoxRequest MakeRequest(const QString &text, unsigned flags) {
  MsgBoxRequest request;
  request.caption = ApplicationTitle();
  request.text = text;
  request.flags = flags;
  // Flags 0x134 split into 0x30 for the warning icon, 0x4 for Yes and No below, and 0x100, which
  // MsgBox itself evaluates. Values without a case give no icon and a single OK button.
  switch (flags & 0xF0) {
    case MsgBoxIconError:
      request.icon = QMessageBox::Critical;
      break;
    case MsgBoxIconQuestion:
      request.icon = QMessageBox::Question;
      break;
    case MsgBoxIconWarning:
      request.icon = QMessageBox::Warning;
      break;
    case MsgBoxIconInformation:
      request.icon = QMessageBox::Information;
      break;
    default:
      request.icon = QMessageBox::NoIcon;
      break;
  }
  switch (flags & 0x0F) {
    case MsgBoxOkCancel:
      request.buttons = QMessageBox::Ok | QMessageBox::Cancel;
      break;
    case MsgBoxYesNoCancel:
      request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
    case MsgBoxYesNo:
      request.buttons = QMessageBox::Yes | QMessageBox::No;
      break;
    default:
      request.buttons = QMessageBox::Ok;
      break;
  }
  return request;
}

int ButtonCode(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok:
      return ButtonOk;
    case QMessageBox::Yes:
      return ButtonYes;
    case QMessageBox::No:
      return ButtonNo;
    default:
      return ButtonCancel;
  }
}

// The answer when the box is dismissed without a button, or cannot be shown at all.
int EscapeAnswer(const MsgBoxRequest &request) {
  if (request.buttons & QMessageBox::Cancel) return ButtonCancel;
  if (request.buttons & QMessageBox::No) return ButtonNo;
  return ButtonOk;
}

}  // namespace

void SetApplicationTitle(const QString &title) {
  TitleOverride() = title;
}

QString ApplicationTitle() {
  // An empty title counts as not set, so setting one brings back the display name.
  if (!TitleOverride().isEmpty()) return TitleOverride();
  return QGuiApplication::applicationDisplayName();
}

MsgBoxHook SetMsgBoxHook(MsgBoxHook hook) {
  MsgBoxHook previous = std::move(CurrentHook());
  CurrentHook() = std::move(hook);
  return previous;
}

int MsgBox(const QString &text, unsigned flags) {
  const MsgBoxRequest request = MakeRequest(text, flags);
  // The hook comes before the check for a widget application, so it can answer in a process that
  // has none.
  if (CurrentHook()) return CurrentHook()(request);
  // Without a widget application no box can be shown; the text still reaches the user.
  if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(request.text));
    return EscapeAnswer(request);
  }
  QMessageBox box(request.icon, request.caption, text, request.buttons,
                  QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  if (flags & MsgBoxDefaultButton2)
    box.setDefaultButton((request.buttons & QMessageBox::No) ? QMessageBox::No
                                                             : QMessageBox::Cancel);
  // The same preference as in EscapeAnswer, so the Escape key and a box that ends without a button
  // lead to the same code.
  if (request.buttons & QMessageBox::Cancel)
    box.setEscapeButton(QMessageBox::Cancel);
  else if (request.buttons & QMessageBox::No)
    box.setEscapeButton(QMessageBox::No);
  const int result = box.exec();
  // Without a clicked button the result of exec is no button value to translate.
  if (box.clickedButton() == nullptr) return EscapeAnswer(request);
  return ButtonCode(static_cast<QMessageBox::StandardButton>(result));
}

TMsgBoxRecorder::TMsgBoxRecorder(int defaultAnswer) : m_defaultAnswer(defaultAnswer) {
  // The hook captures this, so the recorder must stay at its address while installed.
  m_previous = SetMsgBoxHook([this](const MsgBoxRequest &request) { return Answer(request); });
}

TMsgBoxRecorder::~TMsgBoxRecorder() {
  SetMsgBoxHook(std::move(m_previous));
}

QStringList TMsgBoxRecorder::Texts() const {
  QStringList texts;
  for (const MsgBoxRequest &box : m_boxes) texts << box.text;
  return texts;
}

// With Yes and No queued and OK as default, three boxes get 6, 7 and 1; each is recorded before it
// is answered.
int TMsgBoxRecorder::Answer(const MsgBoxRequest &request) {
  m_boxes.append(request);
  if (!m_answers.isEmpty()) return m_answers.takeFirst();
  return m_defaultAnswer;
}

}  // namespace MyTools
