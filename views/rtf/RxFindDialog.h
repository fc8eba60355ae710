#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The rich-text control's own find dialog: modeless, it asks its control to find the next match
// each time "Find Next" is pressed.
class TRxFindDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TRxFindDialog(QWidget *parent = nullptr);

  void SetFindText(const QString &text);
  QString FindText() const;
  bool MatchCase() const;
  bool WholeWord() const;
  QPushButton *FindNextButton() const { return m_FindNext; }

 signals:
  void FindNextRequested(const QString &text, bool matchCase, bool wholeWord);

 private:
  QLineEdit *m_Text;
  QCheckBox *m_WholeWord;
  QCheckBox *m_MatchCase;
  QPushButton *m_FindNext;
};
