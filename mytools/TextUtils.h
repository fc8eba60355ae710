#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <string>
#include <string_view>

// Text routines shared by the whole viewer. Every routine has a byte form (UTF-8 text in
// std::string) and a wide form (QString) with the same contract. Comparisons without regard to
// case fold the ASCII letters only.
namespace MyTools {

// Character sets of the trimming routines, combined as bit flags.
enum TCharSet : unsigned {
  csBlank = 1,
  csTab = 2,
  csCarriageReturn = 4,
  csLineFeed = 8,
  csControl = 16,  // every character below 32
  csAll = 31,
};

// Whether two texts are equal without regard to case (ASCII letters folded only), and whether
// text begins with prefix in that sense. Names, extensions and item paths compare this way.
bool SameTextAscii(QStringView a, QStringView b);
bool StartsWithAscii(QStringView text, QStringView prefix);

// Index of the first occurrence of pattern at or after start (start below 0 counts as 0); -1
// when there is none or either text is empty.
int FindForward(std::string_view text, std::string_view pattern, bool caseSensitive, int start = 0);
int FindForward(QStringView text, QStringView pattern, bool caseSensitive, int start = 0);
// Index of the last occurrence; -1 when there is none or either text is empty.
int FindBackward(std::string_view text, std::string_view pattern, bool caseSensitive);
int FindBackward(QStringView text, QStringView pattern, bool caseSensitive);

// As FindForward, but "?" in the pattern matches any one character; an empty pattern gives 0.
int FindFrom(std::string_view text, int start, std::string_view pattern, bool caseSensitive);
int FindFrom(QStringView text, int start, QStringView pattern, bool caseSensitive);
// The last occurrence at or after start, "?" as in FindFrom; an empty pattern gives 0.
int FindLastFrom(std::string_view text, int start, std::string_view pattern, bool caseSensitive);
int FindLastFrom(QStringView text, int start, QStringView pattern, bool caseSensitive);

// Remove leading / trailing characters of the set; return how many were removed.
int TrimLeft(std::string& text, unsigned set);
int TrimLeft(QString& text, unsigned set);
int TrimRight(std::string& text, unsigned set);
int TrimRight(QString& text, unsigned set);
// Removes every character of the set anywhere in the text; returns how many.
int RemoveChars(std::string& text, unsigned set);
int RemoveChars(QString& text, unsigned set);
// Remove the pattern at the start / end once, or as often as it repeats when all is set;
// return how many times it was removed.
int RemoveLeading(std::string& text, std::string_view pattern, bool all);
int RemoveLeading(QString& text, QStringView pattern, bool all);
int RemoveTrailing(std::string& text, std::string_view pattern, bool all);
int RemoveTrailing(QString& text, QStringView pattern, bool all);
// Removes the first occurrence (exact case); returns the index just after where it stood, or
// -1 when there is none.
int RemoveFirst(std::string& text, std::string_view pattern);
int RemoveFirst(QString& text, QStringView pattern);
// Replaces the first or every occurrence, scanning on after each inserted replacement; returns
// the number replaced.
int ReplaceAll(std::string& text, std::string_view pattern, std::string_view replacement,
               bool all, bool caseSensitive);
int ReplaceAll(QString& text, QStringView pattern, QStringView replacement, bool all,
               bool caseSensitive);
void Reverse(std::string& text);
void Reverse(QString& text);

// "*" matches any run of characters, "?" any one character; empty text or pattern: false.
bool WildcardMatch(std::string_view text, std::string_view pattern, bool caseSensitive);
bool WildcardMatch(QStringView text, QStringView pattern, bool caseSensitive);

// Turns the text in place into an address the shell can open (a web, mail or file address);
// false only when the text is empty after trimming.
bool MakeURL(std::string& text);
bool MakeURL(QString& text);

// Leading blanks and control characters are skipped; an empty rest gives the default. A rest of
// more than 2 characters that begins with "0x" or "0X" is hexadecimal (no hexadecimal digit
// after it: the default); otherwise a signed decimal as the C library reads it (0 without
// digits). Results are 32-bit.
int ParseNumber(std::string_view text, int defaultValue);
int ParseNumber(QStringView text, int defaultValue);

// --- Colours: 0x00BBGGRR for a plain colour, 0x800000nn for system colour nn -------------------
inline constexpr int clBlack = 0x000000;
inline constexpr int clGreen = 0x008000;
inline constexpr int clWindow = int(0x80000005);

// A system colour turned into the RGB value it has now (from the application's palette); a
// plain colour unchanged.
int ColorToRGB(int colour);
QColor ColorToQColor(int colour);
// The face, size (at least 1 point) and styles of a font description as a font; its colour is
// read apart with DecodeFontColor.
QFont DecodeQFont(const QString& description, const QString& defaultFace, int defaultSize);
int QColorToColor(const QColor& colour);

// --- Font descriptions: "face,size,0xBBGGRR,styles", e.g. "Verdana,9,0x008000,Bold|Italic|" -----
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

QString EncodeFont(const QString& face, int size, int colour, TFontStyles styles);
// Each decoder reads one field and falls back to the caller's default when it is missing or
// empty. DecodeFontStyles adds the named styles to the set (the caller clears it first).
QString DecodeFontFace(const QString& description, const QString& defaultFace);
int DecodeFontSize(const QString& description, int defaultSize);
int DecodeFontColor(const QString& description, int defaultColour);
void DecodeFontStyles(const QString& description, TFontStyles& styles);

// The filters of a file dialog written "Description|patterns|..." (patterns separated by ";"),
// as Qt's dialog takes them: "Description (patterns)", the patterns separated by blanks and
// named once even when the description already ends in them.
QStringList DialogNameFilters(const QString &filter);

}  // namespace MyTools
