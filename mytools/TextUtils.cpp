/*
 * Searches, trims, edits, matches and parses text held either as bytes or as UTF-16, and turns
 * typed text into URLs and file filters into the form Qt dialogs take. The algorithms are
 * templates on the character type; the public overloads pick char or char16_t and forward to them.
 * Read-only QString calls work on a view of the string's own data, while most editing ones go
 * through OnQString, which copies the text out and back. Letter case is folded for A to Z only, so
 * results don't depend on the locale. Positions and counts are in bytes or UTF-16 units, not in
 * visible characters.
 */
#include "TextUtils.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <vector>

namespace MyTools {
namespace {

template <typename C>
using View = std::basic_string_view<C>;

// Copies nothing: the view is valid only while the string behind text lives unchanged.
std::u16string_view U16(QStringView text) { return {text.utf16(), size_t(text.size())}; }

// Goes through the unsigned type of the same width, so a byte such as 0xE9 gives 233 even where
// char is signed; a direct cast would give 4294967273 there.
template <typename C>
unsigned Code(C c) {
  return unsigned(std::make_unsigned_t<C>(c));
}

// Other letters pass unchanged, so an accented capital and its small form stay different even when
// case is ignored.
template <typename C>
unsigned Fold(C c) {
  const unsigned u = Code(c);
  return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

template <typename C>
bool SameChar(C a, C b, bool caseSensitive) {
  return caseSensitive ? a == b : Fold(a) == Fold(b);
}

// The set is a combination of cs flags, and one matching flag is enough. csControl covers codes 0
// to 31, so it takes tab, CR and LF with it, but not the blank.
template <typename C>
bool InSet(C c, unsigned set) {
  const unsigned u = Code(c);
  return ((set & csBlank) && u == ' ') || ((set & csTab) && u == '\t') ||
         ((set & csCarriageReturn) && u == '\r') || ((set & csLineFeed) && u == '\n') ||
         ((set & csControl) && u < 32);
}

// Whether pattern matches text at pos; with wild, "?" matches any character.
template <typename C>
bool MatchAt(View<C> text, size_t pos, View<C> pattern, bool caseSensitive, bool wild) {
  if (pos + pattern.size() > text.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (wild && pattern[i] == C('?')) continue;
    if (!SameChar(text[pos + i], pattern[i], caseSensitive)) return false;
  }
  return true;
}

// Returns the first match at or after start, or -1. A negative start counts as 0, and one past the
// last possible position finds nothing. An empty pattern is never found here.
template <typename C>
int FindForwardT(View<C> text, View<C> pattern, bool caseSensitive, int start, bool wild) {
  if (text.empty() || pattern.empty() || pattern.size() > text.size()) return -1;
  if (start < 0) start = 0;
  for (size_t i = size_t(start); i + pattern.size() <= text.size(); ++i)
    if (MatchAt(text, i, pattern, caseSensitive, wild)) return int(i);
  return -1;
}

// Here start is the lowest position that may be returned, not the place where the search begins;
// the search begins at the end of text.
template <typename C>
int FindBackwardT(View<C> text, View<C> pattern, bool caseSensitive, int start, bool wild) {
  // The size test also protects the subtraction below, which would wrap around for a pattern
  // longer than text.
  if (text.empty() || pattern.empty() || pattern.size() > text.size()) return -1;
  if (start < 0) start = 0;
  // The decrement inside the condition lets an unsigned index reach 0. With 5 characters, a
  // pattern of 2 and start 0, i is set to 4 and the positions tried are 3, 2, 1, 0.
  for (size_t i = text.size() - pattern.size() + 1; i-- > size_t(start);)
    if (MatchAt(text, i, pattern, caseSensitive, wild)) return int(i);
  return -1;
}

template <typename C>
int TrimLeftT(std::basic_string<C>& text, unsigned set) {
  size_t n = 0;
  while (n < text.size() && InSet(text[n], set)) ++n;
  text.erase(0, n);
  return int(n);
}

template <typename C>
int TrimRightT(std::basic_string<C>& text, unsigned set) {
  size_t end = text.size();
  while (end > 0 && InSet(text[end - 1], set)) --end;
  const int removed = int(text.size() - end);
  text.erase(end);
  return removed;
}

// Removes matching characters anywhere in text, not just at the ends, and returns how many went.
template <typename C>
int RemoveCharsT(std::basic_string<C>& text, unsigned set) {
  const size_t before = text.size();
  std::erase_if(text, [set](C c) { return InSet(c, set); });
  return int(before - text.size());
}

template <typename C>
int RemoveLeadingT(std::basic_string<C>& text, View<C> pattern, bool all) {
  // An empty pattern would match forever when all is set.
  if (pattern.empty()) return 0;
  int removed = 0;
  while (View<C>(text).substr(0, pattern.size()) == pattern) {
    text.erase(0, pattern.size());
    ++removed;
    if (!all) break;
  }
  return removed;
}

template <typename C>
int RemoveTrailingT(std::basic_string<C>& text, View<C> pattern, bool all) {
  if (pattern.empty()) return 0;
  int removed = 0;
  // Without the size test the start given to substr would wrap around and throw std::out_of_range
  // once text is shorter than pattern.
  while (text.size() >= pattern.size() &&
         View<C>(text).substr(text.size() - pattern.size()) == pattern) {
    text.erase(text.size() - pattern.size());
    ++removed;
    if (!all) break;
  }
  return removed;
}

// Returns the position just after the removed piece, counted in the text as it was before:
// removing "bc" from "abcd" gives 3. The search respects case; -1 means nothing was removed.
template <typename C>
int RemoveFirstT(std::basic_string<C>& text, View<C> pattern) {
  const int at = FindForwardT<C>(text, pattern, true, 0, false);
  if (at < 0) return -1;
  text.erase(size_t(at), pattern.size());
  return at + int(pattern.size());
}

template <typename C>
int ReplaceAllT(std::basic_string<C>& text, View<C> pattern, View<C> replacement, bool all,
                bool caseSensitive) {
  if (pattern.empty()) return 0;
  int replaced = 0;
  int from = 0;
  for (;;) {
    const int at = FindForwardT<C>(text, pattern, caseSensitive, from, false);
    if (at < 0) break;
    text.replace(size_t(at), pattern.size(), replacement);
    ++replaced;
    // Continues behind the inserted text, so a replacement that contains the pattern is not
    // replaced again: "a" to "aa" turns "aXa" into "aaXaa" with a count of 2 and ends.
    from = at + int(replacement.size());
    if (!all) break;
  }
  return replaced;
}

template <typename C>
bool WildcardMatchT(View<C> text, View<C> pattern, bool caseSensitive) {
  if (text.empty() || pattern.empty()) return false;
  std::vector<View<C>> segments;
  for (size_t from = 0;;) {
    const size_t star = pattern.find(C('*'), from);
    segments.push_back(pattern.substr(from, star == View<C>::npos ? View<C>::npos : star - from));
    if (star == View<C>::npos) break;
    from = star + 1;
  }
  size_t p = 0;
  size_t next = 0;
  while (next < segments.size() && p < text.size()) {
    const View<C> segment = segments[next];
    const bool last = next + 1 == segments.size();
    int at;
    // The last piece is searched from the end so that it can reach the end of text: for "a*b" and
    // "aXbYb" it finds the "b" at 4, where a forward search would stop at 2 and the match would
    // fail.
    if (segment.empty())
      at = int(p);  // an empty segment (around a "*") matches where the walk stands
    else if (last)
      at = FindBackwardT<C>(text, segment, caseSensitive, int(p), true);
    else
      at = FindForwardT<C>(text, segment, caseSensitive, int(p), true);
    if (at < 0) return false;
    // Without a leading "*" the first piece must sit at the very start of text.
    if (next == 0 && pattern.front() != C('*') && at != 0) return false;
    p = size_t(at) + segment.size();
    ++next;
  }
  // The walk may stop at the string's end with segments left: every one of them must be empty,
  // or "me@" would match "*@*.*".
  while (next < segments.size() && segments[next].empty()) ++next;
  if (next < segments.size()) return false;
  // A closing "*" accepts whatever is left; otherwise the last piece must have ended exactly at
  // the end of text.
  if (pattern.back() == C('*')) return true;
  return p == text.size();
}

template <typename C>
bool StartsWithNoCase(View<C> text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Fold(text[i]) != Fold(prefix[i])) return false;
  return true;
}

// Converts character by character without decoding, so it suits plain ASCII literals only.
template <typename C>
std::basic_string<C> Widen(std::string_view ascii) {
  return std::basic_string<C>(ascii.begin(), ascii.end());
}

// The first rule that fits decides, so their order matters. False only when nothing is left after
// trimming; text has been changed by then.
template <typename C>
bool MakeURLT(std::basic_string<C>& text) {
  TrimLeftT(text, csAll);
  TrimRightT(text, csAll);
  // Done before the tests below, which look for forward slashes only. It also applies to text that
  // already has a scheme.
  for (C& c : text)
    if (c == C('\\')) c = C('/');
  if (text.empty()) return false;
  static constexpr std::string_view schemes[] = {"http://",   "mailto:", "file://",
                                                 "ftp://",    "telnet://", "gopher://",
                                                 "news://",   "wais://", "https://"};
  for (std::string_view scheme : schemes)
    if (StartsWithNoCase<C>(text, scheme)) return true;
  if (text.size() >= 3 && Fold(text[0]) >= 'a' && Fold(text[0]) <= 'z' && text[1] == C(':') &&
      text[2] == C('/')) {
    text.insert(0, Widen<C>("file://"));
    return true;
  }
  if (WildcardMatchT<C>(text, Widen<C>("//*/*"), false)) {
    text.insert(0, Widen<C>("file://"));
    return true;
  }
  if (WildcardMatchT<C>(text, Widen<C>("*@*.*"), false)) {
    text.insert(0, Widen<C>("mailto:"));
    return true;
  }
  if (text.find(C('.')) == std::basic_string<C>::npos) text = Widen<C>("www.") + text + Widen<C>(".com");
  text.insert(0, Widen<C>("http://"));
  return true;
}

int HexDigit(unsigned c) {
  if (c >= '0' && c <= '9') return int(c - '0');
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  return -1;
}

// Hexadecimal digits after "0x" (an overflowing value saturates); false without a digit.
template <typename C>
bool ScanHex(View<C> digits, int& value) {
  // Capping at each digit keeps the next multiplication by 16 well inside 64 bits. Scanning stops
  // at the first character that is no hexadecimal digit.
  uint64_t result = 0;
  size_t i = 0;
  for (; i < digits.size() && HexDigit(Code(digits[i])) >= 0; ++i)
    result = std::min<uint64_t>(result * 16 + uint64_t(HexDigit(Code(digits[i]))), UINT32_MAX);
  if (i == 0) return false;
  // Values above 0x7FFFFFFF come out negative: "FFFFFFFF", and anything larger, gives -1.
  value = int(uint32_t(result));
  return true;
}

// strtol on 32-bit longs: optional blanks and sign, decimal digits, saturating; 0 without digits.
template <typename C>
int ScanDecimal(View<C> text) {
  size_t i = 0;
  while (i < text.size() && (Code(text[i]) == ' ' || (Code(text[i]) >= 9 && Code(text[i]) <= 13))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == C('+') || text[i] == C('-'))) negative = text[i++] == C('-');
  // The cap is one above INT_MAX so that "-2147483648" keeps its exact value; the final clamp
  // brings a positive "2147483648" down to 2147483647.
  int64_t result = 0;
  for (; i < text.size() && Code(text[i]) >= '0' && Code(text[i]) <= '9'; ++i)
    result = std::min<int64_t>(result * 10 + (Code(text[i]) - '0'), int64_t(INT_MAX) + 1);
  if (negative) result = -result;
  return int(std::clamp<int64_t>(result, INT_MIN, INT_MAX));
}

// The default is returned only for blank text or for "0x" followed by something other than a
// hexadecimal digit. Other text without digits, such as "abc", gives 0, and so does a bare "0x",
// which is read as decimal.
template <typename C>
int ParseNumberT(View<C> text, int defaultValue) {
  size_t i = 0;
  while (i < text.size() && Code(text[i]) <= ' ') ++i;
  const View<C> rest = text.substr(i);
  if (rest.empty()) return defaultValue;
  if (rest.size() > 2 && rest[0] == C('0') && (rest[1] == C('x') || rest[1] == C('X'))) {
    int value = 0;
    return ScanHex(rest.substr(2), value) ? value : defaultValue;
  }
  return ScanDecimal(rest);
}

// Runs f on a UTF-16 copy and hands back its result. Because text is assigned only after f
// returns, a pattern that views text itself stays readable while f works.
template <typename F>
auto OnQString(QString& text, F f) {
  std::u16string s = text.toStdU16String();
  auto result = f(s);
  text = QString::fromStdU16String(s);
  return result;
}

}  // namespace

int FindForward(std::string_view text, std::string_view pattern, bool cs, int start) {
  return FindForwardT<char>(text, pattern, cs, start, false);
}
int FindForward(QStringView text, QStringView pattern, bool cs, int start) {
  return FindForwardT<char16_t>(U16(text), U16(pattern), cs, start, false);
}
int FindBackward(std::string_view text, std::string_view pattern, bool cs) {
  return FindBackwardT<char>(text, pattern, cs, 0, false);
}
int FindBackward(QStringView text, QStringView pattern, bool cs) {
  return FindBackwardT<char16_t>(U16(text), U16(pattern), cs, 0, false);
}

// Unlike FindForward, this treats "?" in pattern as any character and reports an empty pattern as
// found at 0, whatever start is.
int FindFrom(std::string_view text, int start, std::string_view pattern, bool cs) {
  return pattern.empty() ? 0 : FindForwardT<char>(text, pattern, cs, start, true);
}
int FindFrom(QStringView text, int start, QStringView pattern, bool cs) {
  return pattern.empty() ? 0 : FindForwardT<char16_t>(U16(text), U16(pattern), cs, start, true);
}
// As in FindBackwardT, start is the lower limit for the match, which is the last one in text.
int FindLastFrom(std::string_view text, int start, std::string_view pattern, bool cs) {
  return pattern.empty() ? 0 : FindBackwardT<char>(text, pattern, cs, start, true);
}
int FindLastFrom(QStringView text, int start, QStringView pattern, bool cs) {
  return pattern.empty() ? 0 : FindBackwardT<char16_t>(U16(text), U16(pattern), cs, start, true);
}

int TrimLeft(std::string& text, unsigned set) { return TrimLeftT(text, set); }
int TrimLeft(QString& text, unsigned set) {
  return OnQString(text, [&](std::u16string& s) { return TrimLeftT(s, set); });
}
int TrimRight(std::string& text, unsigned set) { return TrimRightT(text, set); }
int TrimRight(QString& text, unsigned set) {
  return OnQString(text, [&](std::u16string& s) { return TrimRightT(s, set); });
}
int RemoveChars(std::string& text, unsigned set) { return RemoveCharsT(text, set); }
int RemoveChars(QString& text, unsigned set) {
  return OnQString(text, [&](std::u16string& s) { return RemoveCharsT(s, set); });
}
int RemoveLeading(std::string& text, std::string_view pattern, bool all) {
  return RemoveLeadingT<char>(text, pattern, all);
}
int RemoveLeading(QString& text, QStringView pattern, bool all) {
  return OnQString(
      text, [&](std::u16string& s) { return RemoveLeadingT<char16_t>(s, U16(pattern), all); });
}
int RemoveTrailing(std::string& text, std::string_view pattern, bool all) {
  return RemoveTrailingT<char>(text, pattern, all);
}
int RemoveTrailing(QString& text, QStringView pattern, bool all) {
  return OnQString(
      text, [&](std::u16string& s) { return RemoveTrailingT<char16_t>(s, U16(pattern), all); });
}
int RemoveFirst(std::string& text, std::string_view pattern) { return RemoveFirstT<char>(text, pattern); }
int RemoveFirst(QString& text, QStringView pattern) {
  return OnQString(
      text, [&](std::u16string& s) { return RemoveFirstT<char16_t>(s, U16(pattern)); });
}
int ReplaceAll(std::string& text, std::string_view pattern, std::string_view replacement, bool all,
               bool cs) {
  return ReplaceAllT<char>(text, pattern, replacement, all, cs);
}
int ReplaceAll(QString& text, QStringView pattern, QStringView replacement, bool all, bool cs) {
  return OnQString(text, [&](std::u16string& s) {
    return ReplaceAllT<char16_t>(s, U16(pattern), U16(replacement), all, cs);
  });
}
void Reverse(std::string& text) { std::reverse(text.begin(), text.end()); }
void Reverse(QString& text) { std::reverse(text.begin(), text.end()); }

bool SameTextAscii(QStringView a, QStringView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (!SameChar(a[i].unicode(), b[i].unicode(), false)) return false;
  return true;
}

// An empty prefix fits any text.
bool StartsWithAscii(QStringView text, QStringView prefix) {
  return text.size() >= prefix.size() && SameTextAscii(text.left(prefix.size()), prefix);
}

bool WildcardMatch(std::string_view text, std::string_view pattern, bool cs) {
  return WildcardMatchT<char>(text, pattern, cs);
}
bool WildcardMatch(QStringView text, QStringView pattern, bool cs) {
  return WildcardMatchT<char16_t>(U16(text), U16(pattern), cs);
}

bool MakeURL(std::string& text) { return MakeURLT(text); }
bool MakeURL(QString& text) {
  return OnQString(text, [](std::u16string& s) { return MakeURLT(s); });
}

int ParseNumber(std::string_view text, int defaultValue) { return ParseNumberT<char>(text, defaultValue); }
int ParseNumber(QStringView text, int defaultValue) {
  return ParseNumberT<char16_t>(U16(text), defaultValue);
}

// Takes pairs of description and patterns separated by "|" and makes one Qt name filter of each:
// "Images|*.png;*.jpg" becomes "Images (*.png *.jpg)".
QStringList DialogNameFilters(const QString &filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  // Steps by pairs; a last part without a partner, such as the empty one after a closing "|", is
  // dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // A description that already ends with its patterns in parentheses loses them here, or they
    // would appear twice. The comparison uses the patterns as written, still with semicolons.
    const QString written = QLatin1Char('(') + parts[i + 1] + QLatin1Char(')');
    QString description = parts[i];
    if (description.endsWith(written))
      description.chop(written.size());
    else
      description += QLatin1Char(' ');
    filters << description + QLatin1Char('(') + patterns + QLatin1Char(')');
  }
  return filters;
}

}  // namespace MyTools
