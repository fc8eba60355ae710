#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTextBrowser>
#include <QTextDocument>

class TRxFindDialog;

// The read-only rich-text control of the text pane. It shows a note read by TRtfReader and
// offers what the pane's commands rely on: a plain-text display, automatic link detection,
// word-wise selection, word wrap, a selection that stays visible without the focus, and a find
// function with its dialog. Positions count every paragraph break as one character, and Text()
// holds one character per position.
class TRxRichEdit : public QTextBrowser {
  Q_OBJECT

 public:
  explicit TRxRichEdit(QWidget *parent = nullptr);
  ~TRxRichEdit() override;

  // Loading. A note that is not RTF is shown as text in the default attributes.
  void LoadFromData(const QByteArray &data);
  // False when the file cannot be read; the control is then left as it was.
  bool LoadFromFile(const QString &path);
  void Clear();

  // Options; each one can change while a note is shown.
  void SetPlainText(bool on);
  bool PlainText() const { return m_PlainText; }
  void SetURLDetection(bool on);
  bool URLDetection() const { return m_URLDetection; }
  void SetWordSelection(bool on) { m_WordSelection = on; }
  bool WordSelection() const { return m_WordSelection; }
  void SetWordWrap(bool on);
  bool WordWrap() const;
  // The attributes of text that carries no formatting of its own.
  void SetDefaultAttributes(const QFont &font, const QColor &color);
  void SetBackgroundColor(const QColor &color);

  // Text and selection.
  QString Text() const;
  int SelStart() const;
  int SelLength() const;
  QString SelText() const;
  void SetSelection(int start, int length);
  // The caret's line (as laid out, wrapped lines counted) and column, both from 0.
  int CaretLine() const;
  int CaretColumn() const;

  // Finds text after the selection, selects it and returns true; otherwise emits TextNotFound
  // and leaves the selection where it was.
  bool FindNext(const QString &text, bool matchCase, bool wholeWord);
  // Opens the control's find dialog with text in its search box.
  void ShowFindDialog(const QString &text = QString());
  TRxFindDialog *FindDialog() const { return m_FindDialog; }

 signals:
  // A detected link or a hyperlink was clicked; link is its target as the note wrote it.
  void URLClick(const QString &link);
  void TextNotFound(const QString &text);

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void changeEvent(QEvent *event) override;

 private:
  // Shows the loaded note as the options want it: formatted or plain, with or without
  // detected links.
  void Present();
  void DetectLinks(QTextDocument *document);
  QTextDocument *NewDocument();
  void KeepSelectionVisible();

  QTextDocument *m_Source = nullptr;  // the note as read; owned
  QTextDocument *m_Shown = nullptr;   // what the control shows: m_Source or a copy
  bool m_ShownIsCopy = false;         // m_Shown is a copy, owned apart from m_Source
  bool m_PlainText = false;
  bool m_URLDetection = true;
  bool m_WordSelection = true;
  QFont m_DefaultFont;
  QColor m_DefaultColor;
  QString m_PressedLink;
  int m_DragAnchor = -1;
  QPointer<TRxFindDialog> m_FindDialog;
};
