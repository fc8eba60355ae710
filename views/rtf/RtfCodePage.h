#pragma once

#include <iconv.h>

#include <QString>
#include <string_view>
#include <unordered_map>

// Turns bytes of a Windows code page into Unicode through iconv. Converters are opened once per
// code page and kept for the life of the object. Bytes a code page does not define become
// U+FFFD; they never end the text.
class TRtfCodePage {
 public:
  TRtfCodePage() = default;
  ~TRtfCodePage();
  TRtfCodePage(const TRtfCodePage &) = delete;
  TRtfCodePage &operator=(const TRtfCodePage &) = delete;

  // Appends the Unicode text of bytes in code page codePage to out.
  void Decode(int codePage, std::string_view bytes, QString &out);

  // Whether bytes are all ASCII, which every code page reads alike.
  static bool IsAscii(std::string_view bytes);

  // The code page of an RTF font character set (\fcharset), or 0 for "the document's own".
  static int CodePageOfCharset(int charset);
  // The iconv name of a Windows code page, or nullptr when it has none.
  static const char *IconvName(int codePage);

 private:
  iconv_t Converter(int codePage);

  struct OpenConverter {
    iconv_t cd;
    bool owned;  // false when it is the Western converter standing in for an unknown code page
  };
  std::unordered_map<int, OpenConverter> m_Converters;
};
