#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextImageFormat>
#include <QVector>
#include <string>
#include <string_view>
#include <vector>

#include "RtfCodePage.h"
#include "RtfSink.h"
#include "RtfTokenizer.h"

class QTextDocument;
class TRtfTextSink;

// Reads a note into a QTextDocument: RTF as word processors and rich-text controls write it, or,
// when the note is not RTF, plain text in the document's default attributes.
//
// The reader is one pass over the bytes with an explicit stack of group states, so neither the
// depth of groups nor the size of the note can exhaust the call stack; memory stays a small
// multiple of the note. Nothing it does not understand is shown: unknown control words are
// ignored, and unknown "\*" destinations and known destinations without text are skipped whole.
class TRtfReader {
 public:
  // Groups nested deeper than this share the state of the deepest one.
  static constexpr int kMaxGroupDepth = 1024;

  // Fills document, which should be empty, with the note in data.
  static void Read(const QByteArray &data, QTextDocument *document);
  // Sets text to the note's displayed text, as DisplayedText gives it for the document Read
  // makes, without making the document: no formats, no pictures decoded. False in the rare notes
  // whose text only the document can tell for sure (see TRtfTextSink); text is then a close
  // guess.
  static bool ReadText(const QByteArray &data, QString &text);
  // The same, always exact: the rare notes are read into scratch (cleared first).
  static void ReadText(const QByteArray &data, QString &text, QTextDocument &scratch);
  static bool IsRtf(std::string_view data);
  // False only when the note's displayed text cannot hold the ASCII letter or digit c (nor,
  // with otherCase, c in the other case): a search skips such notes without reading them. True
  // for any other character.
  static bool MayShowAscii(std::string_view data, char c, bool otherCase);
  // The text as the text pane holds it: one character per document position, paragraph and
  // line breaks and table cell boundaries as "\n".
  static QString DisplayedText(const QTextDocument &document);

 private:
  enum class Destination : uint8_t {
    Text,    // shown
    Hidden,  // not shown, but a result group inside it may be (\object, \shp, \upr)
    FontTable,
    ColorTable,
    FieldInstruction,
    Picture,
  };

  struct State {
    Destination destination = Destination::Text;
    bool hidden = false;   // \v
    bool inTable = false;  // \intbl
    bool startsFieldInstruction = false;
    bool startsPicture = false;
    int fontIndex = -1;                // -1: the document's default font
    int unicodeSkip = 1;               // \uc
    int lineSpacing = 0;               // \sl
    bool lineSpacingMultiple = false;  // \slmult
    QTextCharFormat charFormat;
    QTextBlockFormat blockFormat;
    QString linkTarget;  // text in a hyperlink field's result links here
  };

  struct Font {
    QString name;
    int codePage = 0;  // 0: the document's code page
    bool symbol = false;
  };

  struct PendingFont {
    int index = -1;
    int charset = 0;
    int codePage = 0;
    std::string name;
  };

  struct Picture {
    enum class Type { Unknown, Png, Jpeg } type = Type::Unknown;
    int width = 0, height = 0;          // \picw, \pich
    int goalWidth = 0, goalHeight = 0;  // \picwgoal, \pichgoal (twips)
    int scaleX = 100, scaleY = 100;
    QByteArray data;
    int pendingNibble = -1;
  };

  // document: where pictures are kept; null when only the text is wanted, and then the reader
  // keeps no formats.
  TRtfReader(QTextDocument *document, TRtfSink &sink);

  void ReadRtf(std::string_view data);
  static void ReadPlainText(const QByteArray &data, QTextDocument *document);
  static QString PlainText(const QByteArray &data);

  void PushGroup();
  void PopGroup();
  void SkipGroup();
  State &Top() { return m_Stack.back(); }

  void HandleWord(std::string_view name, bool hasParam, int32_t param);
  void HandleSymbol(char symbol);
  bool HandleDestination(std::string_view name);
  void AddBytes(std::string_view bytes);
  void FlushBytes();
  void EmitText(const QString &text);
  void EmitCharacter(char16_t ch);
  void EndParagraph();

  // The code page of text in the current font: -1 for a symbol font.
  int CurrentCodePage();
  void DecodeSymbolFont(std::string_view bytes, QString &out);
  QTextCharFormat PlainFormat() const;
  void ApplyLineSpacing(State &state);
  void CommitFont();
  void CommitColor();
  void FinishFieldInstruction();
  void FinishPicture();

  QTextDocument *m_Document;
  TRtfSink &m_Sink;
  const bool m_TextOnly;
  TRtfTextSink *m_TextSink = nullptr;  // m_Sink, when it is a text sink
  TRtfTokenizer *m_Tokenizer = nullptr;  // while ReadRtf runs
  bool m_Ended = false;                  // the note's own group has been closed
  TRtfCodePage m_CodePages;
  std::vector<State> m_Stack;
  int m_DepthOverflow = 0;  // groups opened beyond kMaxGroupDepth and not yet closed
  bool m_StarPending = false;
  int m_SkipCount = 0;  // characters still to skip after \u
  std::string m_Bytes;  // text bytes not yet decoded
  QString m_Decoded;

  int m_DocumentCodePage = 1252;
  int m_DefaultFont = 0;
  // The last answer of CurrentCodePage, for the font index m_CodePageFont; forgotten whenever
  // the fonts or the document's code page change.
  bool m_CodePageKnown = false;
  int m_CodePageFont = 0;
  int m_CodePage = 0;
  QHash<int, Font> m_Fonts;
  PendingFont m_PendingFont;
  QVector<QColor> m_Colors;
  int m_Red = -1, m_Green = -1, m_Blue = -1;
  QString m_FieldInstruction;
  Picture m_Picture;
  int m_ImageCount = 0;
  bool m_PlaceholderAdded = false;
  int m_RowColumns = 0;  // \cellx seen since the last \trowd
};
