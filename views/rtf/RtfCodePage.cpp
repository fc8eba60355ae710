/*
 * Appends bytes of a numbered code page to a QString as UTF-16. Decode copies pure ASCII directly;
 * other bytes go through an iconv descriptor that Converter looks up in m_Converters and opens on
 * first use. A page without a converter borrows the one for 1252, and when even that cannot be
 * opened the bytes are read as Latin-1, so text comes out in either case. The two static tables
 * turn RTF character set numbers into code pages and code pages into iconv names.
 */
#include "RtfCodePage.h"

#include <cerrno>
#include <cstring>

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

bool AllAscii(std::string_view bytes) {
  // Eight bytes at a time: text is nearly always ASCII, and this test runs over all of it.
  const char *p = bytes.data();
  size_t n = bytes.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    // Copying into a word avoids a misaligned read. The mask tests the top bit of all eight bytes,
    // so byte order does not matter.
    std::memcpy(&word, p, sizeof word);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; n > 0; ++p, --n)
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  return true;
}

}  // namespace

bool TRtfCodePage::IsAscii(std::string_view bytes) { return AllAscii(bytes); }

TRtfCodePage::~TRtfCodePage() {
  // Borrowed entries hold the same descriptor as the entry for 1252; closing them too would close
  // it twice.
  for (auto &[codePage, converter] : m_Converters)
    if (converter.owned && converter.cd != kNoConverter) iconv_close(converter.cd);
}

int TRtfCodePage::CodePageOfCharset(int charset) {
  switch (charset) {
    case 77:
      return 10000;
    case 128:
      return 932;
    case 129:
      return 949;
    case 130:
      return 1361;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    case 254:
      return 437;
    case 255:
      return 850;
    default:
      return 0;  // ANSI, default, symbol and unknown sets use the document's code page
  }
}

const char *TRtfCodePage::IconvName(int codePage) {
  switch (codePage) {
    case 437:
      return "CP437";
    case 850:
      return "CP850";
    case 852:
      return "CP852";
    case 866:
      return "CP866";
    case 874:
      return "CP874";
    case 932:
      return "CP932";
    case 936:
      return "CP936";
    case 949:
      return "CP949";
    case 950:
      return "CP950";
    case 1250:
      return "CP1250";
    case 1251:
      return "CP1251";
    case 1252:
      return "CP1252";
    case 1253:
      return "CP1253";
    case 1254:
      return "CP1254";
    case 1255:
      return "CP1255";
    case 1256:
      return "CP1256";
    case 1257:
      return "CP1257";
    case 1258:
      return "CP1258";
    case 1361:
      return "JOHAB";
    case 10000:
      return "MACINTOSH";
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 28591:
      return "ISO-8859-1";
    case 28592:
      return "ISO-8859-2";
    case 28595:
      return "ISO-8859-5";
    case 54936:
      return "GB18030";
    case 65001:
      return "UTF-8";
    default:
      return nullptr;
  }
}

iconv_t TRtfCodePage::Converter(int codePage) {
  auto it = m_Converters.find(codePage);
  if (it != m_Converters.end()) return it->second.cd;
  iconv_t cd = kNoConverter;
  if (const char *name = IconvName(codePage)) cd = iconv_open("UTF-16LE", name);
  // A failed 1252 is stored as well. That ends the recursion below and saves later calls from
  // trying to open it again.
  if (cd != kNoConverter || codePage == 1252) {
    m_Converters.emplace(codePage, OpenConverter{cd, true});
    return cd;
  }
  // An unknown code page is read as the Western one rather than dropped.
  cd = Converter(1252);
  m_Converters.emplace(codePage, OpenConverter{cd, false});
  return cd;
}

void TRtfCodePage::Decode(int codePage, std::string_view bytes, QString &out) {
  if (bytes.empty()) return;
  if (AllAscii(bytes)) {
    out += QLatin1StringView(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return;
  }
  iconv_t cd = Converter(codePage);
  if (cd == kNoConverter) {
    out += QLatin1StringView(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return;
  }

  // The converter writes straight into the string's buffer, which is cut to size at the end. Three
  // bytes added to a text of 10 make it 14 units long; if two units are written, the last resize
  // leaves 12.
  const qsizetype start = out.size();
  // UTF-16 never needs more units than there are input bytes, for every code page we name.
  out.resize(start + static_cast<qsizetype>(bytes.size()) + 1);
  char *in = const_cast<char *>(bytes.data());
  size_t inLeft = bytes.size();
  char *dest = reinterpret_cast<char *>(out.data() + start);
  size_t destLeft = (bytes.size() + 1) * sizeof(char16_t);
  // The descriptor is shared by all texts of its code page, so any shift state left by an earlier
  // one is cleared first.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    // On failure iconv has already moved in and dest past everything it converted, so the code
    // below deals with the offending byte itself.
    if (iconv(cd, &in, &inLeft, &dest, &destLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) break;  // cannot happen with the size above; stop rather than overrun
    // An undefined byte (EILSEQ) or a lead byte without its trail byte at the end (EINVAL).
    if (destLeft < sizeof(char16_t)) break;
    const char16_t replacement = 0xFFFD;
    memcpy(dest, &replacement, sizeof replacement);
    dest += sizeof replacement;
    destLeft -= sizeof replacement;
    // Just one byte is given up, so the next one is tried as the start of a character. Each pass
    // uses up input, which ends the loop.
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  const char *base = reinterpret_cast<const char *>(out.constData() + start);
  out.resize(start + static_cast<qsizetype>((dest - base) / sizeof(char16_t)));
}
