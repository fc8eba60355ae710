// The colour and font parts of the text utilities. They need the GUI library, so they live apart
// from the rest: a program that links only text and file utilities does not load it.
#include <QGuiApplication>
#include <QPalette>

#include <cstring>

#include "TextUtils.h"

namespace MyTools {

namespace {

// The pieces of a description split at "," (empty pieces kept, except after the last ",").
QStringList FontFields(const QString& description) {
  // An empty description splits into one empty piece, which the next line removes, so the decoders
  // below see no fields at all and use their defaults.
  QStringList fields = description.split(u',');
  // Only one trailing piece goes: "Arial,10," gives two fields, while "Arial,,10" keeps its empty
  // middle field. The later fields are found by position, so empty pieces before the end must
  // stay.
  if (!fields.isEmpty() && fields.last().isEmpty()) fields.removeLast();
  return fields;
}

// Maps the low byte of a negative colour value to the palette role that plays the same part; an
// index without a case gets the window colour.
QPalette::ColorRole SystemColourRole(int index) {
  switch (index) {
    case 4: return QPalette::Window;           // menu
    case 5: return QPalette::Base;             // window background
    case 7: return QPalette::WindowText;       // menu text
    case 8: return QPalette::Text;             // window text
    case 12: return QPalette::Mid;             // application workspace
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;          // button face
    case 16: return QPalette::Dark;            // button shadow
    case 17: return QPalette::PlaceholderText; // grey text
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;           // button highlight
    case 21: return QPalette::Shadow;          // 3-D dark shadow
    case 22: return QPalette::Midlight;        // 3-D light
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    default: return QPalette::Window;
  }
}

// Folds A to Z on both sides and leaves other characters as they are, so the result does not
// depend on the locale. The length check comes first and keeps the loop inside token.
bool SameAsciiNoCase(QStringView token, const char *name) {
  const size_t length = std::strlen(name);
  if (size_t(token.size()) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    char16_t c = token[qsizetype(i)].unicode();
    if (c >= u'A' && c <= u'Z') c = char16_t(c + (u'a' - u'A'));
    char n = name[i];
    if (n >= 'A' && n <= 'Z') n = char(n + ('a' - 'A'));
    if (c != char16_t(n)) return false;
  }
  return true;
}

}  // namespace

// A value of zero or more is a finished colour and comes back unchanged. A negative one selects a
// system colour by its low byte: 0x8000000F is negative as an int, its low byte is 15, and the
// palette's Button colour results.
int ColorToRGB(int colour) {
  if (colour >= 0) return colour;
  // Without a GUI application object a palette derived from white stands in for the application's
  // own.
  const QPalette palette = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                               ? QGuiApplication::palette()
                               : QPalette(Qt::white);
  return QColorToColor(palette.color(QPalette::Active, SystemColourRole(colour & 0xff)));
}

QFont DecodeQFont(const QString& description, const QString& defaultFace, int defaultSize) {
  QFont font(DecodeFontFace(description, defaultFace));
  // QFont accepts only point sizes above zero, so a decoded size of 0 or -8 becomes 1.
  font.setPointSize(qMax(1, DecodeFontSize(description, defaultSize)));
  // Must start at zero, because DecodeFontStyles only adds bits.
  TFontStyles styles = 0;
  DecodeFontStyles(description, styles);
  font.setBold(styles & fsBold);
  font.setItalic(styles & fsItalic);
  font.setUnderline(styles & fsUnderline);
  font.setStrikeOut(styles & fsStrikeOut);
  return font;
}

// Red sits in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255. System colours are
// resolved first.
QColor ColorToQColor(int colour) {
  const int rgb = ColorToRGB(colour);
  return QColor(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff);
}

// The reverse packing, without alpha: red 255, green 128, blue 0 becomes 0x0080FF.
int QColorToColor(const QColor& colour) {
  return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

QString EncodeFont(const QString& face, int size, int colour, TFontStyles styles) {
  QString styleText;
  if (styles & fsBold) styleText += "Bold|";
  if (styles & fsItalic) styleText += "Italic|";
  if (styles & fsUnderline) styleText += "Underline|";
  if (styles & fsStrikeOut) styleText += "StrikeOut";
  // The colour is resolved before it is written, so the text holds a fixed colour rather than a
  // system index. Face Arial, size 10, colour 255, bold and italic give
  // "Arial,10,0x0000ff,Bold|Italic|".
  return face + ',' + QString::number(size) +
         QString::asprintf(",0x%06x,", unsigned(ColorToRGB(colour)) & 0xffffffu) + styleText;
}

QString DecodeFontFace(const QString& description, const QString& defaultFace) {
  const QStringList fields = FontFields(description);
  return fields.isEmpty() || fields[0].isEmpty() ? defaultFace : fields[0];
}

int DecodeFontSize(const QString& description, int defaultSize) {
  const QStringList fields = FontFields(description);
  return fields.size() < 2 ? defaultSize : ParseNumber(QStringView(fields[1]), defaultSize);
}

int DecodeFontColor(const QString& description, int defaultColour) {
  const QStringList fields = FontFields(description);
  return fields.size() < 3 ? defaultColour : ParseNumber(QStringView(fields[2]), defaultColour);
}

// Sets the bits named in the fourth field and clears none; with fewer than four fields styles
// stays untouched.
void DecodeFontStyles(const QString& description, TFontStyles& styles) {
  const QStringList fields = FontFields(description);
  if (fields.size() < 4) return;
  static const char* const names[] = {"Bold", "Italic", "Underline", "StrikeOut"};
  for (const QString& token : fields[3].split(u'|')) {
    // The position in names is the bit number, so the order must agree with the fs constants that
    // EncodeFont tests. Empty or unknown words, such as the piece after a trailing "|", match
    // nothing.
    for (int i = 0; i < 4; ++i)
      if (SameAsciiNoCase(token, names[i]))
        styles |= 1u << i;
  }
}

}  // namespace MyTools
