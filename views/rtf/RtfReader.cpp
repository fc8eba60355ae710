/*
 * Reads a note, RTF or plain, into a QTextDocument, or extracts its text alone. ReadRtf pulls
 * tokens and keeps a stack of states: a group starts with a copy of its parent's state, and its
 * changes vanish with its closing brace. Text bytes gather in m_Bytes and are decoded by
 * FlushBytes before anything may change their font, format or destination, then go to the sink.
 * Fonts, colours, field instructions and pictures collect in members until their entry or group
 * ends. Without a document the reader skips formats, links and picture data but still reports
 * paragraphs, cells and images.
 */
#include "RtfReader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "RtfDocumentBuilder.h"
#include "RtfTextSink.h"

namespace {

// Document units are pixels at 96 dots per inch; RTF measures in twips.
constexpr double kTwipsPerPixel = 15.0;
constexpr int kMaxImageSide = 4096;
// A picture's header may claim any size; more pixels than this are read scaled down (where the
// format allows) or not at all, so a few bytes cannot claim gigabytes.
constexpr qint64 kMaxPicturePixels = qint64(kMaxImageSide) * kMaxImageSide;

// Asks for the size in the picture's header before decoding any pixels. A null image is the answer
// to every failure: no usable size, too many pixels in a format that cannot scale while reading,
// or broken data. FinishPicture then shows the placeholder.
QImage DecodePicture(const QByteArray &data, const char *format) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  const QSize claimed = reader.size();
  if (!claimed.isValid() || claimed.isEmpty()) return QImage();
  if (qint64(claimed.width()) * claimed.height() > kMaxPicturePixels) {
    if (!reader.supportsOption(QImageIOHandler::ScaledSize)) return QImage();
    // A claimed 8192 by 4096 is over the limit of 4096 times 4096 pixels and is read as 4096 by
    // 2048. The test is on the area, so a long thin picture of 16000 by 500 is read at full size.
    reader.setScaledSize(claimed.scaled(kMaxImageSide, kMaxImageSide, Qt::KeepAspectRatio));
  }
  QImage image;
  if (!reader.read(&image)) return QImage();
  return image;
}
const char16_t kReplacement = 0xFFFD;

// Names with the same effect share one value, as \sect and \page share Par, so HandleWord needs
// one case per effect and not one per name.
enum class Word {
  // document
  Rtf,
  Ansi,
  Mac,
  Pc,
  Pca,
  AnsiCodePage,
  DefaultFont,
  UnicodeSkip,
  Unicode,
  // fonts and colours
  Font,
  FontCharset,
  FontCodePage,
  Red,
  Green,
  Blue,
  // character formats
  Plain,
  Bold,
  Italic,
  Underline,
  UnderlineNone,
  Strike,
  Caps,
  SmallCaps,
  Hidden,
  FontSize,
  ForeColor,
  BackColor,
  Super,
  Sub,
  NoSuperSub,
  Up,
  Down,
  // paragraph formats
  ParagraphDefault,
  Par,
  AlignLeft,
  AlignCenter,
  AlignRight,
  AlignJustify,
  LeftIndent,
  RightIndent,
  FirstIndent,
  SpaceBefore,
  SpaceAfter,
  LineSpacing,
  LineSpacingMultiple,
  RtlPar,
  LtrPar,
  // tables
  InTable,
  TableDepth,
  RowDefault,
  CellEdge,
  Cell,
  Row,
  NestedCell,
  NestedRow,
  // characters
  Line,
  Tab,
  Character,
  // fields and pictures
  PictPng,
  PictJpeg,
  PictOther,
  PictWidth,
  PictHeight,
  PictGoalWidth,
  PictGoalHeight,
  PictScaleX,
  PictScaleY,
  // a destination's name, handled by HandleDestination
  Destination,
};

struct WordEntry {
  Word word;
  char16_t character;  // for Word::Character
};

bool IsSkippedDestination(std::string_view name);
const std::unordered_set<std::string_view> &SkippedDestinations();

// Every name the reader knows, control words and destinations, so that one look-up tells a
// control word's meaning.
const std::unordered_map<std::string_view, WordEntry> &Words() {
  // Built once, on first use. The keys are views of string literals, which last as long as the
  // program, so neither this map nor TWordTable copies a name.
  static const std::unordered_map<std::string_view, WordEntry> words = [] {
    std::unordered_map<std::string_view, WordEntry> all = {
      {"rtf", {Word::Rtf, 0}},
      {"urtf", {Word::Rtf, 0}},
      {"ansi", {Word::Ansi, 0}},
      {"mac", {Word::Mac, 0}},
      {"pc", {Word::Pc, 0}},
      {"pca", {Word::Pca, 0}},
      {"ansicpg", {Word::AnsiCodePage, 0}},
      {"deff", {Word::DefaultFont, 0}},
      {"uc", {Word::UnicodeSkip, 0}},
      {"u", {Word::Unicode, 0}},
      {"f", {Word::Font, 0}},
      {"fcharset", {Word::FontCharset, 0}},
      {"cpg", {Word::FontCodePage, 0}},
      {"red", {Word::Red, 0}},
      {"green", {Word::Green, 0}},
      {"blue", {Word::Blue, 0}},
      {"plain", {Word::Plain, 0}},
      {"b", {Word::Bold, 0}},
      {"i", {Word::Italic, 0}},
      {"ul", {Word::Underline, 0}},
      {"uld", {Word::Underline, 0}},
      {"uldash", {Word::Underline, 0}},
      {"uldashd", {Word::Underline, 0}},
      {"uldashdd", {Word::Underline, 0}},
      {"uldb", {Word::Underline, 0}},
      {"ulhwave", {Word::Underline, 0}},
      {"ulldash", {Word::Underline, 0}},
      {"ulth", {Word::Underline, 0}},
      {"ulthd", {Word::Underline, 0}},
      {"ulthdash", {Word::Underline, 0}},
      {"ulthdashd", {Word::Underline, 0}},
      {"ulthdashdd", {Word::Underline, 0}},
      {"ulthldash", {Word::Underline, 0}},
      {"ululdbwave", {Word::Underline, 0}},
      {"ulw", {Word::Underline, 0}},
      {"ulwave", {Word::Underline, 0}},
      {"ulnone", {Word::UnderlineNone, 0}},
      {"strike", {Word::Strike, 0}},
      {"striked", {Word::Strike, 0}},
      {"caps", {Word::Caps, 0}},
      {"scaps", {Word::SmallCaps, 0}},
      {"v", {Word::Hidden, 0}},
      {"fs", {Word::FontSize, 0}},
      {"cf", {Word::ForeColor, 0}},
      {"cb", {Word::BackColor, 0}},
      {"highlight", {Word::BackColor, 0}},
      {"chcbpat", {Word::BackColor, 0}},
      {"super", {Word::Super, 0}},
      {"sub", {Word::Sub, 0}},
      {"nosupersub", {Word::NoSuperSub, 0}},
      {"up", {Word::Up, 0}},
      {"dn", {Word::Down, 0}},
      {"pard", {Word::ParagraphDefault, 0}},
      {"par", {Word::Par, 0}},
      {"sect", {Word::Par, 0}},
      {"page", {Word::Par, 0}},
      {"ql", {Word::AlignLeft, 0}},
      {"qc", {Word::AlignCenter, 0}},
      {"qr", {Word::AlignRight, 0}},
      {"qj", {Word::AlignJustify, 0}},
      {"qd", {Word::AlignJustify, 0}},
      {"li", {Word::LeftIndent, 0}},
      {"lin", {Word::LeftIndent, 0}},
      {"ri", {Word::RightIndent, 0}},
      {"rin", {Word::RightIndent, 0}},
      {"fi", {Word::FirstIndent, 0}},
      {"sb", {Word::SpaceBefore, 0}},
      {"sa", {Word::SpaceAfter, 0}},
      {"sl", {Word::LineSpacing, 0}},
      {"slmult", {Word::LineSpacingMultiple, 0}},
      {"rtlpar", {Word::RtlPar, 0}},
      {"ltrpar", {Word::LtrPar, 0}},
      {"intbl", {Word::InTable, 0}},
      {"itap", {Word::TableDepth, 0}},
      {"trowd", {Word::RowDefault, 0}},
      {"cellx", {Word::CellEdge, 0}},
      {"cell", {Word::Cell, 0}},
      {"row", {Word::Row, 0}},
      {"nestcell", {Word::NestedCell, 0}},
      {"nestrow", {Word::NestedRow, 0}},
      {"line", {Word::Line, 0}},
      {"softline", {Word::Line, 0}},
      {"tab", {Word::Tab, 0}},
      {"emdash", {Word::Character, 0x2014}},
      {"endash", {Word::Character, 0x2013}},
      {"emspace", {Word::Character, 0x2003}},
      {"enspace", {Word::Character, 0x2002}},
      {"qmspace", {Word::Character, 0x2005}},
      {"bullet", {Word::Character, 0x2022}},
      {"lquote", {Word::Character, 0x2018}},
      {"rquote", {Word::Character, 0x2019}},
      {"ldblquote", {Word::Character, 0x201C}},
      {"rdblquote", {Word::Character, 0x201D}},
      {"zwj", {Word::Character, 0x200D}},
      {"zwnj", {Word::Character, 0x200C}},
      {"ltrmark", {Word::Character, 0x200E}},
      {"rtlmark", {Word::Character, 0x200F}},
      {"pngblip", {Word::PictPng, 0}},
      {"jpegblip", {Word::PictJpeg, 0}},
      {"emfblip", {Word::PictOther, 0}},
      {"wmetafile", {Word::PictOther, 0}},
      {"macpict", {Word::PictOther, 0}},
      {"dibitmap", {Word::PictOther, 0}},
      {"wbitmap", {Word::PictOther, 0}},
      {"pmmetafile", {Word::PictOther, 0}},
      {"picw", {Word::PictWidth, 0}},
      {"pich", {Word::PictHeight, 0}},
      {"picwgoal", {Word::PictGoalWidth, 0}},
      {"pichgoal", {Word::PictGoalHeight, 0}},
      {"picscalex", {Word::PictScaleX, 0}},
      {"picscaley", {Word::PictScaleY, 0}},
    };
    // The names HandleDestination compares one by one. It is called just for entries marked
    // Destination, so a name added there must be added here too or it is ignored.
    for (const char *name : {"fonttbl", "colortbl", "fldinst", "field", "fldrslt", "shppict",
                             "listtext", "pntext", "result", "shprslt", "ud", "object", "shp",
                             "upr", "pict"})
      all.emplace(name, WordEntry{Word::Destination, 0});
    // emplace leaves an existing entry alone: a name that is already a control word above would
    // keep that meaning.
    for (std::string_view name : SkippedDestinations())
      all.emplace(name, WordEntry{Word::Destination, 0});
    return all;
  }();
  return words;
}

// Words() as an open-addressed table with a hash cheap enough for names of a few letters: the
// reader looks up every control word of a note, and hashing them the general way cost more
// than the rest of handling them.
class TWordTable {
 public:
  // Open addressing with linear probing: a name whose slot is taken moves on to the next free one,
  // wrapping round at the end. An empty name marks a free slot.
  TWordTable() {
    for (const auto &[name, entry] : Words()) {
      size_t i = Hash(name);
      while (!m_Slots[i].name.empty()) i = (i + 1) & (kSize - 1);
      m_Slots[i] = {name, entry};
    }
  }
  const WordEntry *Find(std::string_view name) const {
    if (name.empty()) return nullptr;
    // Follows the same path as the constructor, so the first free slot proves the name is absent.
    // The loop has no other end for an unknown name, which is why the table must keep free slots.
    for (size_t i = Hash(name);; i = (i + 1) & (kSize - 1)) {
      const Slot &slot = m_Slots[i];
      if (slot.name.empty()) return nullptr;
      if (slot.name == name) return &slot.entry;
    }
  }

 private:
  static constexpr size_t kSize = 2048;  // a power of two, several times the number of names
  // Mixes the length with each letter, then folds the higher bits down, because the mask keeps
  // just the low 11. For "b" h starts at 1, becomes 33 ^ 98 = 67, and the name goes to slot 67.
  static size_t Hash(std::string_view name) {
    uint32_t h = static_cast<uint32_t>(name.size());
    for (const char c : name) h = (h * 33) ^ static_cast<unsigned char>(c);
    return (h ^ (h >> 11)) & (kSize - 1);
  }
  struct Slot {
    std::string_view name;
    WordEntry entry{};
  };
  std::array<Slot, kSize> m_Slots{};
};

const WordEntry *FindWord(std::string_view name) {
  static const TWordTable table;
  return table.Find(name);
}

// Words that change formats only, and so mean nothing to the displayed text.
bool IsFormatOnly(Word word) {
  // Text-only reading drops these words before they are handled. Plain, Hidden, Font,
  // ParagraphDefault and the table words are absent on purpose: they also decide whether text is
  // shown, which code page it is in, or whether it stands in a table.
  switch (word) {
    case Word::Bold:
    case Word::Italic:
    case Word::Underline:
    case Word::UnderlineNone:
    case Word::Strike:
    case Word::Caps:
    case Word::SmallCaps:
    case Word::FontSize:
    case Word::ForeColor:
    case Word::BackColor:
    case Word::Super:
    case Word::Sub:
    case Word::NoSuperSub:
    case Word::Up:
    case Word::Down:
    case Word::AlignLeft:
    case Word::AlignCenter:
    case Word::AlignRight:
    case Word::AlignJustify:
    case Word::LeftIndent:
    case Word::RightIndent:
    case Word::FirstIndent:
    case Word::SpaceBefore:
    case Word::SpaceAfter:
    case Word::LineSpacing:
    case Word::LineSpacingMultiple:
    case Word::RtlPar:
    case Word::LtrPar:
      return true;
    default:
      return false;
  }
}

// Destinations whose content is never shown; they are skipped whole, starred or not.
const std::unordered_set<std::string_view> &SkippedDestinations() {
  // Some of these would otherwise spoil or double visible text. \panose and \falt stand inside
  // font entries, where their content would join the font's name, and \nonshppict repeats a
  // picture already given in \shppict.
  static const std::unordered_set<std::string_view> names = {"stylesheet",
                                                             "info",
                                                             "header",
                                                             "headerl",
                                                             "headerr",
                                                             "headerf",
                                                             "footer",
                                                             "footerl",
                                                             "footerr",
                                                             "footerf",
                                                             "footnote",
                                                             "nonshppict",
                                                             "listtable",
                                                             "listoverridetable",
                                                             "revtbl",
                                                             "rsidtbl",
                                                             "pn",
                                                             "pntxta",
                                                             "pntxtb",
                                                             "xe",
                                                             "tc",
                                                             "tcn",
                                                             "txe",
                                                             "rxe",
                                                             "bkmkstart",
                                                             "bkmkend",
                                                             "author",
                                                             "title",
                                                             "subject",
                                                             "operator",
                                                             "keywords",
                                                             "comment",
                                                             "doccomm",
                                                             "company",
                                                             "category",
                                                             "manager",
                                                             "hlinkbase",
                                                             "creatim",
                                                             "revtim",
                                                             "printim",
                                                             "buptim",
                                                             "themedata",
                                                             "colorschememapping",
                                                             "latentstyles",
                                                             "datastore",
                                                             "xmlnstbl",
                                                             "mmathPr",
                                                             "generator",
                                                             "userprops",
                                                             "docvar",
                                                             "ftnsep",
                                                             "ftnsepc",
                                                             "aftnsep",
                                                             "aftnsepc",
                                                             "ftncn",
                                                             "aftncn",
                                                             "annotation",
                                                             "atnid",
                                                             "atnauthor",
                                                             "atnicn",
                                                             "atnref",
                                                             "atntime",
                                                             "atrfstart",
                                                             "atrfend",
                                                             "pgdsctbl",
                                                             "filetbl",
                                                             "shpinst",
                                                             "sp",
                                                             "sn",
                                                             "sv",
                                                             "fontemb",
                                                             "fontfile",
                                                             "falt",
                                                             "panose",
                                                             "objdata",
                                                             "objclass",
                                                             "objname",
                                                             "objalias",
                                                             "objsect",
                                                             "objtime",
                                                             "objitem",
                                                             "objtopic",
                                                             "do",
                                                             "template",
                                                             "picprop",
                                                             "blipuid",
                                                             "fldtype",
                                                             "formfield",
                                                             "datafield",
                                                             "background",
                                                             "pgp",
                                                             "protusertbl",
                                                             "wgrffmtfilter",
                                                             "fchars",
                                                             "lchars",
                                                             "listpicture",
                                                             "passwordhash",
                                                             "password",
                                                             "nesttableprops",
                                                             "oldcprops",
                                                             "oldpprops",
                                                             "oldtprops",
                                                             "oldsprops",
                                                             "pxe",
                                                             "mhtmltag",
                                                             "htmltag",
                                                             "ebcstart",
                                                             "ebcend"};
  return names;
}

bool IsSkippedDestination(std::string_view name) { return SkippedDestinations().count(name) != 0; }

// Characters of the symbol fonts that word processors use for bullets, in Unicode.
char16_t SymbolCharacter(unsigned char byte) {
  // The result 0 means that the byte has no entry here; DecodeSymbolFont then reads it in code
  // page 1252.
  switch (byte) {
    case 0xB7:
      return 0x2022;  // Symbol: bullet
    case 0xA7:
      return 0x25AA;  // Wingdings: small square
    case 0x6E:
      return 0x25A0;  // Wingdings: black square
    case 0x71:
      return 0x2751;  // Wingdings: shadowed square
    case 0x76:
      return 0x2756;  // Wingdings: diamond
    case 0xD8:
      return 0x27A2;  // Wingdings: arrowhead
    case 0xFC:
      return 0x2713;  // Wingdings: check mark
    default:
      return 0;
  }
}

// The target of a HYPERLINK field instruction: its first argument, "#" and the bookmark for a
// link inside the document (\l), or an empty text for every other field.
QString HyperlinkTarget(const QString &instruction) {
  // Two examples: HYPERLINK "a.htm" \l "top" gives a.htm#top, and HYPERLINK \l "top" gives #top.
  const QString text = instruction.trimmed();
  if (!text.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) return {};
  QString url, bookmark;
  bool bookmarkNext = false;
  // Parsing starts behind the nine letters of HYPERLINK. Each round of the loop takes one
  // argument, quoted or up to the next space.
  qsizetype i = 9;
  while (i < text.size()) {
    while (i < text.size() && text[i].isSpace()) ++i;
    if (i >= text.size()) break;
    QString argument;
    if (text[i] == u'"') {
      ++i;
      while (i < text.size() && text[i] != u'"') {
        // Inside quotes a field code writes a backslash twice.
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'\\') ++i;
        argument += text[i++];
      }
      // Steps over the closing quote. If it is missing, the argument runs to the end of the text
      // and i ends up one past it, which every loop condition here allows for.
      ++i;
    } else {
      while (i < text.size() && !text[i].isSpace()) argument += text[i++];
    }
    // A backslash and one letter is a switch. \l makes the next argument the bookmark; any other
    // switch cancels that again.
    if (argument.startsWith(u'\\') && argument.size() == 2) {
      bookmarkNext = argument[1].toLower() == u'l';
      // \o and \t take an argument that is not the target
      if (argument[1].toLower() == u'o' || argument[1].toLower() == u't') {
        while (i < text.size() && text[i].isSpace()) ++i;
        if (i < text.size() && text[i] == u'"') {
          // Jumps over the quoted argument, so a screen tip given before the address is not taken
          // for the address. Without a closing quote the rest of the instruction is passed over.
          i = text.indexOf(u'"', i + 1);
          i = i < 0 ? text.size() : i + 1;
        }
      }
      continue;
    }
    if (bookmarkNext) {
      // The first bookmark and the first address count; later ones are ignored.
      if (bookmark.isEmpty()) bookmark = argument;
      bookmarkNext = false;
    } else if (url.isEmpty()) {
      url = argument;
    }
  }
  if (!bookmark.isEmpty()) url += u'#' + bookmark;
  return url;
}

}  // namespace

TRtfReader::TRtfReader(QTextDocument *document, TRtfSink &sink)
    : m_Document(document), m_Sink(sink), m_TextOnly(document == nullptr) {
  // A null document selects text-only mode. The state added here lies below the note's own group,
  // and PopGroup does not remove it, so there is a current state even after surplus closing
  // braces.
  m_Stack.reserve(64);
  m_Stack.emplace_back();
}

void TRtfReader::Read(const QByteArray &data, QTextDocument *document) {
  // The view borrows the note's bytes and the tokens are views of them in turn, so data has to
  // stay unchanged until the reader is done.
  const std::string_view bytes(data.constData(), static_cast<size_t>(data.size()));
  if (!IsRtf(bytes)) {
    ReadPlainText(data, document);
    return;
  }
  TRtfDocumentBuilder builder(document, data.size());
  TRtfReader reader(document, builder);
  reader.ReadRtf(bytes);
}

// Extracts the text without building a document. True means that text can be used as it is. On
// false the caller needs the overload with a scratch document, which builds the note in full and
// takes the text from there.
bool TRtfReader::ReadText(const QByteArray &data, QString &text) {
  const std::string_view bytes(data.constData(), static_cast<size_t>(data.size()));
  if (!IsRtf(bytes)) {
    text.truncate(0);
    TRtfTextSink::AppendInserted(text, PlainText(data));
    return true;
  }
  TRtfTextSink sink(text, data.size());
  TRtfReader reader(nullptr, sink);
  // The same sink under its own type: FlushBytes uses this pointer to hand over ASCII bytes that
  // need no decoding.
  reader.m_TextSink = &sink;
  reader.ReadRtf(bytes);
  return sink.Exact();
}

void TRtfReader::ReadText(const QByteArray &data, QString &text, QTextDocument &scratch) {
  if (ReadText(data, text)) return;
  // The builder writes at the document's end, so what an earlier note left in scratch has to go
  // first.
  scratch.clear();
  Read(data, &scratch);
  text = DisplayedText(scratch);
}

bool TRtfReader::IsRtf(std::string_view data) {
  // The marker must be the very first bytes; a note with even a space before it is read as plain
  // text. On a shorter note substr returns what there is, and the comparison fails.
  return data.substr(0, 5) == "{\\rtf" || data.substr(0, 6) == "{\\urtf";
}

// A cheap test to rule a note out before reading it in full. False means that c cannot appear in
// the displayed text; true only means that it may. Doubtful cases therefore have to answer true.
bool TRtfReader::MayShowAscii(std::string_view data, char c, bool otherCase) {
  const auto isAlnum = [](char x) {
    return (x >= '0' && x <= '9') || (x >= 'A' && x <= 'Z') || (x >= 'a' && x <= 'z');
  };
  // Other characters can come from control words or symbols, as a tab does from \tab, so the bytes
  // of the note prove nothing about them.
  if (!isAlnum(c)) return true;
  const char other = otherCase && c >= 'A' && c <= 'Z'   ? char(c - 'A' + 'a')
                     : otherCase && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A')
                                                         : c;
  // Every code page a note may be written in, plain or RTF, keeps the ASCII letters and digits
  // as single bytes of their own, and no control word but \uN emits one. So such a character
  // shows only where its byte stands in the note, as itself or as \'hh.
  if (std::memchr(data.data(), c, data.size()) || std::memchr(data.data(), other, data.size()))
    return true;
  if (!IsRtf(data)) return false;
  // Reached when neither form of the letter stands in the note as a byte, so just the two numeric
  // spellings remain. The search moves on by one character, so the second half of an escaped
  // backslash is examined too; that can only add a true.
  for (size_t at = data.find('\\'); at != std::string_view::npos && at + 1 < data.size();
       at = data.find('\\', at + 1)) {
    const char next = data[at + 1];
    // \uN names a character by number: it may be this one.
    if (next == 'u' && at + 2 < data.size() &&
        ((data[at + 2] >= '0' && data[at + 2] <= '9') || data[at + 2] == '-'))
      return true;
    // \'hh is a byte by its two hex digits (one digit gives a control character).
    if (next == '\'' && at + 3 < data.size()) {
      // For 'A', which is 65, the escape \'41 matches: 4 * 16 + 1 = 65. HexValue gives a negative
      // number for a character that is no hex digit.
      const int high = TRtfTokenizer::HexValue(data[at + 2]), low = TRtfTokenizer::HexValue(data[at + 3]);
      if (high >= 0 && low >= 0 && (high * 16 + low == c || high * 16 + low == other)) return true;
    }
  }
  return false;
}

QString TRtfReader::DisplayedText(const QTextDocument &document) {
  // Every separator is replaced by exactly one newline, so the text keeps its length and its
  // offsets still fit the raw text of the document.
  QString text = document.toRawText();
  for (QChar &c : text) {
    const char16_t u = c.unicode();
    if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xFDD0 || u == 0xFDD1)
      c = u'\n';
  }
  return text;
}

void TRtfReader::ReadPlainText(const QByteArray &data, QTextDocument *document) {
  QTextCursor cursor(document);
  cursor.insertText(PlainText(data));
}

QString TRtfReader::PlainText(const QByteArray &data) {
  // A plain note is UTF-8 when it is valid UTF-8, and Western Windows text otherwise.
  QStringDecoder utf8(QStringConverter::Utf8);
  // The choice is made for the whole note: a single stray byte such as 0xE9 fails as UTF-8, and
  // then everything is decoded again as code page 1252, where that byte is é.
  QString text = utf8.decode(data);
  if (utf8.hasError()) {
    text.clear();
    TRtfCodePage codePages;
    codePages.Decode(1252, std::string_view(data.constData(), data.size()), text);
  }
  // Pairs go first. If lone carriage returns were replaced before them, each CR LF would become
  // two line breaks.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

void TRtfReader::ReadRtf(std::string_view data) {
  TRtfTokenizer tokenizer(data);
  // Lent to SkipGroup, which pulls tokens from the same stream. The tokenizer is local, so the
  // pointer is cleared again at the end.
  m_Tokenizer = &tokenizer;
  while (!m_Ended) {
    const TRtfTokenizer::Token token = tokenizer.Next();
    using Kind = TRtfTokenizer::Kind;
    if (token.kind == Kind::End) break;
    if (token.kind == Kind::GroupOpen) {
      FlushBytes();
      m_SkipCount = 0;
      PushGroup();
      continue;
    }
    if (token.kind == Kind::GroupClose) {
      FlushBytes();
      m_SkipCount = 0;
      PopGroup();
      // The base state alone is left, so the outermost group has closed; whatever follows it is
      // not read.
      if (m_Stack.size() == 1 && m_DepthOverflow == 0) break;  // the note's own group ended
      continue;
    }
    if (token.kind == Kind::Text) {
      std::string_view text = token.text;
      if (m_SkipCount > 0) {
        const size_t skipped = std::min<size_t>(m_SkipCount, text.size());
        m_SkipCount -= static_cast<int>(skipped);
        text.remove_prefix(skipped);
      }
      m_StarPending = false;
      AddBytes(text);
      continue;
    }
    if (m_SkipCount > 0) {  // a control word, symbol, hex byte or binary counts as one
      --m_SkipCount;
      continue;
    }
    switch (token.kind) {
      case Kind::HexByte: {
        // Hex bytes join m_Bytes without a flush. A character of two bytes is often written as two
        // escapes, or as an escape and a plain letter, and can only be decoded when both bytes are
        // together.
        m_StarPending = false;
        const char byte = static_cast<char>(token.param);
        AddBytes(std::string_view(&byte, 1));
        break;
      }
      case Kind::ControlWord:
        FlushBytes();
        HandleWord(token.text, token.hasParam, token.param);
        break;
      case Kind::ControlSymbol:
        FlushBytes();
        HandleSymbol(static_cast<char>(token.param));
        break;
      case Kind::Binary:
        FlushBytes();
        m_StarPending = false;
        // Raw bytes mean something inside a picture only, where they need no hex decoding.
        // Elsewhere they are dropped.
        if (Top().destination == Destination::Picture && !m_TextOnly)
          m_Picture.data.append(token.text.data(), static_cast<qsizetype>(token.text.size()));
        break;
      default:
        break;
    }
  }
  FlushBytes();
  // Groups left open by a truncated note are closed, so pending pictures and fields end too.
  while (m_Stack.size() > 1) PopGroup();
  m_Sink.Finish(Top().blockFormat);
  m_Tokenizer = nullptr;
}

void TRtfReader::PushGroup() {
  m_StarPending = false;
  // Groups beyond the limit get no state, they are just counted so that the braces still pair up.
  // What they change applies to the deepest state kept, and lasts until that one is popped.
  if (static_cast<int>(m_Stack.size()) > kMaxGroupDepth) {
    ++m_DepthOverflow;
    return;
  }
  // The copy is made before push_back, which may move the stack's storage. The two flags mark the
  // very group that holds \fldinst or \pict; if inner groups inherited them, the first to close
  // would finish the field or picture too early.
  State state = m_Stack.back();
  state.startsFieldInstruction = false;
  state.startsPicture = false;
  m_Stack.push_back(std::move(state));
}

void TRtfReader::PopGroup() {
  m_StarPending = false;
  if (m_DepthOverflow > 0) {
    --m_DepthOverflow;
    return;
  }
  if (m_Stack.size() <= 1) return;  // an unbalanced "}" closes nothing
  const State &closed = m_Stack.back();
  const bool fieldInstruction = closed.startsFieldInstruction;
  const bool picture = closed.startsPicture;
  // A font entry's group may end without its ";"; the groups inside an entry (\panose,
  // \falt) end before its name is complete, or after it.
  if (closed.destination == Destination::FontTable && !m_PendingFont.name.empty()) CommitFont();
  // The reference closed ends here, which is why both flags were copied out. Finishing has to wait
  // until after the pop: the link target and the image belong to the surrounding group, which is
  // now on top.
  m_Stack.pop_back();
  if (fieldInstruction) FinishFieldInstruction();
  if (picture) FinishPicture();
}

// Reads on to the brace that closes the current group and then pops it, since ReadRtf will not see
// that brace. Any reference to the top state taken before the call is stale afterwards, so callers
// have to return at once.
void TRtfReader::SkipGroup() {
  // The rest of the current group is passed over without a state for its inner groups.
  int depth = 1;
  // Counting starts at 1 for the group already open. After \info in {\info{\title x}} the depth
  // goes 2, 1, 0.
  while (depth > 0) {
    const TRtfTokenizer::Token token = m_Tokenizer->Next();
    if (token.kind == TRtfTokenizer::Kind::End) break;
    if (token.kind == TRtfTokenizer::Kind::GroupOpen) ++depth;
    if (token.kind == TRtfTokenizer::Kind::GroupClose) --depth;
  }
  PopGroup();
  // The same end test as in ReadRtf, for the case that the skipped group was the note's outermost
  // one.
  if (m_Stack.size() == 1 && m_DepthOverflow == 0) m_Ended = true;
}

// Returns true when the name has been dealt with, even if nothing had to change. That matters for
// names such as \shppict: a false would let HandleWord skip the group when it is starred.
bool TRtfReader::HandleDestination(std::string_view name) {
  State &state = Top();
  if (name == "fonttbl") {
    state.destination = Destination::FontTable;
    // Just the entry in progress is reset. Fonts from an earlier table stay, whereas a new colour
    // table replaces the old one below.
    m_PendingFont = PendingFont();
  } else if (name == "colortbl") {
    state.destination = Destination::ColorTable;
    m_Colors.clear();
    m_Red = m_Green = m_Blue = -1;
  } else if (name == "fldinst") {
    // An instruction is taken in shown or hidden surroundings only. One nested inside another
    // instruction is skipped, so it cannot clear the buffer that the outer one is still filling.
    if (state.destination != Destination::Text && state.destination != Destination::Hidden) {
      SkipGroup();
      return true;
    }
    state.destination = Destination::FieldInstruction;
    state.startsFieldInstruction = true;
    m_FieldInstruction.clear();
  } else if (name == "field" || name == "fldrslt" || name == "shppict") {
    // The field's result and the picture container are shown as their surroundings are.
  } else if (name == "listtext" || name == "pntext") {
    // The bullet or number as the writer rendered it.
  } else if (name == "result" || name == "shprslt" || name == "ud") {
    if (state.destination == Destination::Hidden) state.destination = Destination::Text;
  } else if (name == "object" || name == "shp" || name == "upr") {
    if (state.destination == Destination::Text) state.destination = Destination::Hidden;
  } else if (name == "pict") {
    // Pictures count where text is shown. One that stands in an object outside its \result, for
    // example, is passed over whole.
    if (state.destination != Destination::Text) {
      SkipGroup();
      return true;
    }
    state.destination = Destination::Picture;
    state.startsPicture = true;
    m_Picture = Picture();
  } else if (IsSkippedDestination(name)) {
    SkipGroup();
  } else {
    return false;
  }
  return true;
}

void TRtfReader::HandleWord(std::string_view name, bool hasParam, int32_t param) {
  // The star applies to the word right behind it, so it is taken and cleared before anything else.
  const bool star = m_StarPending;
  m_StarPending = false;
  const WordEntry *found = FindWord(name);
  // Known destinations come before the star test, because many of them are written with a star, as
  // \fldinst is, and would be lost if the star alone decided.
  if (found && found->word == Word::Destination && HandleDestination(name)) return;
  if (star) {  // an ignorable destination this reader does not know
    SkipGroup();
    return;
  }
  if (!found || found->word == Word::Destination) return;

  if (m_TextOnly && IsFormatOnly(found->word)) return;

  // These references point into the stack. They hold for the whole switch because none of its
  // cases pushes or pops a group.
  State &state = Top();
  QTextCharFormat &chars = state.charFormat;
  QTextBlockFormat &block = state.blockFormat;
  // A switch word without a number turns its format on: \b and \b1 set bold, \b0 ends it. For
  // words that carry a value, a missing number counts as 0. A length of 720 twips gives 720 / 15 =
  // 48 pixels.
  const bool on = !hasParam || param != 0;
  const int value = hasParam ? param : 0;
  const double pixels = value / kTwipsPerPixel;

  switch (found->word) {
    case Word::Rtf:
      if (name == "urtf") m_DocumentCodePage = 65001;
      // CurrentCodePage caches its answer. Each word that changes the document's code page or the
      // default font has to drop that cache, or later text would be decoded with the old page.
      m_CodePageKnown = false;
      break;
    case Word::Ansi:
      m_DocumentCodePage = 1252;
      m_CodePageKnown = false;
      break;
    case Word::Mac:
      m_DocumentCodePage = 10000;
      m_CodePageKnown = false;
      break;
    case Word::Pc:
      m_DocumentCodePage = 437;
      m_CodePageKnown = false;
      break;
    case Word::Pca:
      m_DocumentCodePage = 850;
      m_CodePageKnown = false;
      break;
    case Word::AnsiCodePage:
      // Without a usable number the page set by \ansi, \mac, \pc or \pca stays in force.
      if (value > 0) m_DocumentCodePage = value;
      m_CodePageKnown = false;
      break;
    case Word::DefaultFont:
      m_DefaultFont = value;
      m_CodePageKnown = false;
      break;
    case Word::UnicodeSkip:
      state.unicodeSkip = std::clamp(value, 0, 255);
      break;
    case Word::Unicode:
      // Values beyond 16 bits name no character.
      EmitCharacter(value < -32768 || value > 65535
                        ? kReplacement
                        : static_cast<char16_t>(value < 0 ? value + 65536 : value));
      m_SkipCount = state.unicodeSkip;
      break;

    case Word::Font:
      // Inside the font table \f starts an entry, so one that lacked its ";" is stored first.
      // Elsewhere it selects a font for the text.
      if (state.destination == Destination::FontTable) {
        CommitFont();
        m_PendingFont.index = value;
      } else {
        // Kept in text-only mode as well, since the font decides the code page. The cache compares
        // this number, so it needs no reset here.
        state.fontIndex = value;
        const auto font = m_Fonts.constFind(value);
        if (!m_TextOnly && font != m_Fonts.constEnd() && !font->name.isEmpty())
          chars.setFontFamilies(QStringList{font->name});
      }
      break;
    case Word::FontCharset:
      if (state.destination == Destination::FontTable) m_PendingFont.charset = value;
      break;
    case Word::FontCodePage:
      if (state.destination == Destination::FontTable) m_PendingFont.codePage = value;
      break;
    case Word::Red:
      m_Red = std::clamp(value, 0, 255);
      break;
    case Word::Green:
      m_Green = std::clamp(value, 0, 255);
      break;
    case Word::Blue:
      m_Blue = std::clamp(value, 0, 255);
      break;

    case Word::Plain:
      // Back to the default font and visible text. The index -1 makes CurrentCodePage use
      // m_DefaultFont; table and paragraph settings are left alone.
      if (!m_TextOnly) chars = PlainFormat();
      state.fontIndex = -1;
      state.hidden = false;
      break;
    case Word::Bold:
      chars.setFontWeight(on ? QFont::Bold : QFont::Normal);
      break;
    case Word::Italic:
      chars.setFontItalic(on);
      break;
    case Word::Underline:
      chars.setFontUnderline(on);
      break;
    case Word::UnderlineNone:
      chars.setFontUnderline(false);
      break;
    case Word::Strike:
      chars.setFontStrikeOut(on);
      break;
    case Word::Caps:
      chars.setFontCapitalization(on ? QFont::AllUppercase : QFont::MixedCase);
      break;
    case Word::SmallCaps:
      chars.setFontCapitalization(on ? QFont::SmallCaps : QFont::MixedCase);
      break;
    case Word::Hidden:
      state.hidden = on;
      break;
    // \fs24 gives 12 points, and the largest size let through is 3276 / 2 = 1638 points.
    case Word::FontSize:
      // Half points; a missing or absurd size falls back to the RTF default of 12 points.
      chars.setFontPointSize(value > 0 ? std::min(value, 3276) / 2.0 : 12.0);
      break;
    case Word::ForeColor:
      // The number is a position in the colour table. An entry for the automatic colour is an
      // invalid QColor, so it clears the colour here, as a number outside the table does.
      if (value >= 0 && value < m_Colors.size() && m_Colors[value].isValid())
        chars.setForeground(m_Colors[value]);
      else
        chars.clearForeground();
      break;
    case Word::BackColor:
      // Unlike for the text colour, 0 means no background, whatever the first entry of the table
      // holds.
      if (value > 0 && value < m_Colors.size() && m_Colors[value].isValid())
        chars.setBackground(m_Colors[value]);
      else
        chars.clearBackground();
      break;
    case Word::Super:
      chars.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript
                                    : QTextCharFormat::AlignNormal);
      break;
    case Word::Sub:
      chars.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript
                                    : QTextCharFormat::AlignNormal);
      break;
    case Word::NoSuperSub:
      chars.setVerticalAlignment(QTextCharFormat::AlignNormal);
      break;
    case Word::Up:
      // The distance is not used: any value but 0 raises the text, and a missing number counts as
      // 0.
      chars.setVerticalAlignment(value != 0 ? QTextCharFormat::AlignSuperScript
                                            : QTextCharFormat::AlignNormal);
      break;
    case Word::Down:
      chars.setVerticalAlignment(value != 0 ? QTextCharFormat::AlignSubScript
                                            : QTextCharFormat::AlignNormal);
      break;

    case Word::ParagraphDefault:
      block = QTextBlockFormat();
      // Table membership and line spacing live outside the block format and need a reset of their
      // own. With the old spacing left in the state, a later \slmult would apply it to the new
      // paragraph.
      state.inTable = false;
      state.lineSpacing = 0;
      state.lineSpacingMultiple = false;
      break;
    case Word::Par:
      EndParagraph();
      break;
    case Word::AlignLeft:
      // AlignAbsolute keeps left at the left in a right-to-left paragraph, where Qt would
      // otherwise mirror it. The same goes for right.
      block.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
      break;
    case Word::AlignCenter:
      block.setAlignment(Qt::AlignHCenter);
      break;
    case Word::AlignRight:
      block.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
      break;
    case Word::AlignJustify:
      block.setAlignment(Qt::AlignJustify);
      break;
    case Word::LeftIndent:
      block.setLeftMargin(std::max(0.0, pixels));
      break;
    case Word::RightIndent:
      block.setRightMargin(std::max(0.0, pixels));
      break;
    case Word::FirstIndent:
      // May be negative, unlike the margins: with \li720 and \fi-360 the first line starts 24
      // pixels left of the others, as it does for a hanging bullet.
      block.setTextIndent(pixels);
      break;
    case Word::SpaceBefore:
      block.setTopMargin(std::max(0.0, pixels));
      break;
    case Word::SpaceAfter:
      block.setBottomMargin(std::max(0.0, pixels));
      break;
    case Word::LineSpacing:
      // \sl and \slmult can come in either order, so each stores its part and both are applied
      // together every time.
      state.lineSpacing = value;
      ApplyLineSpacing(state);
      break;
    case Word::LineSpacingMultiple:
      state.lineSpacingMultiple = on;
      ApplyLineSpacing(state);
      break;
    case Word::RtlPar:
      block.setLayoutDirection(Qt::RightToLeft);
      break;
    case Word::LtrPar:
      block.setLayoutDirection(Qt::LeftToRight);
      break;

    case Word::InTable:
      state.inTable = true;
      break;
    case Word::TableDepth:
      // Any depth above 0 counts as in the table. Inner tables are not built; see the nested cells
      // below.
      state.inTable = value > 0;
      break;
    case Word::RowDefault:
      // A row definition starts counting its columns anew: \trowd\cellx2000\cellx4000 gives 2.
      m_RowColumns = 0;
      break;
    case Word::CellEdge:
      // The bound keeps the count from overflowing however many edges a note lists.
      m_RowColumns = std::min(m_RowColumns + 1, 1 << 16);
      break;
    case Word::Cell:
      // block is the format of the cell's last paragraph, which ends with the cell and has no \par
      // of its own.
      if (state.destination == Destination::Text) m_Sink.EndCell(block, m_RowColumns);
      break;
    case Word::Row:
      if (state.destination == Destination::Text) m_Sink.EndRow();
      break;
    // A table inside a cell is flattened into the outer cell's text: a tab after each inner cell
    // and a paragraph end after each inner row.
    case Word::NestedCell:
      EmitCharacter(u'\t');
      break;
    case Word::NestedRow:
      EndParagraph();
      break;

    case Word::Line:
      EmitCharacter(QChar::LineSeparator);
      break;
    case Word::Tab:
      EmitCharacter(u'\t');
      break;
    case Word::Character:
      EmitCharacter(found->character);
      break;

    // The picture words write to m_Picture without looking at the destination. Stray ones have no
    // effect, because \pict starts with a fresh Picture.
    case Word::PictPng:
      m_Picture.type = Picture::Type::Png;
      break;
    case Word::PictJpeg:
      m_Picture.type = Picture::Type::Jpeg;
      break;
    case Word::PictOther:
      m_Picture.type = Picture::Type::Unknown;
      break;
    case Word::PictWidth:
      m_Picture.width = value;
      break;
    case Word::PictHeight:
      m_Picture.height = value;
      break;
    case Word::PictGoalWidth:
      m_Picture.goalWidth = value;
      break;
    case Word::PictGoalHeight:
      m_Picture.goalHeight = value;
      break;
    case Word::PictScaleX:
      m_Picture.scaleX = value;
      break;
    case Word::PictScaleY:
      m_Picture.scaleY = value;
      break;
    case Word::Destination:
      break;
  }
}

void TRtfReader::HandleSymbol(char symbol) {
  if (symbol == '*') {
    m_StarPending = true;
    return;
  }
  m_StarPending = false;
  switch (symbol) {
    case '\\':
    case '{':
    case '}': {
      // An escaped brace or backslash is an ordinary byte, so it takes the path of text and also
      // reaches font names and field instructions.
      AddBytes(std::string_view(&symbol, 1));
      FlushBytes();
      break;
    }
    // No-break space, soft hyphen and no-break hyphen are emitted as Unicode directly, whatever
    // code page is current.
    case '~':
      EmitCharacter(0x00A0);
      break;
    case '-':
      EmitCharacter(0x00AD);
      break;
    case '_':
      EmitCharacter(0x2011);
      break;
    case '\t':
      EmitCharacter(u'\t');
      break;
    default:
      break;  // \| \: and the unknown symbols show nothing
  }
}

// Sorts bytes by the current destination. Shown text and field instructions wait in m_Bytes for
// decoding; the tables and pictures are consumed at once.
void TRtfReader::AddBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  State &state = Top();
  switch (state.destination) {
    case Destination::Text:
      if (!state.hidden) m_Bytes.append(bytes);
      break;
    case Destination::FieldInstruction:
      m_Bytes.append(bytes);
      break;
    case Destination::FontTable:
      // Names are gathered as raw bytes, because the character set they need is known for certain
      // only when CommitFont runs.
      for (char c : bytes) {
        if (c == ';') {
          CommitFont();
        } else {
          m_PendingFont.name += c;
        }
      }
      break;
    case Destination::ColorTable:
      // The components arrive as control words, so of the text in this table just the ";" that
      // ends an entry counts.
      for (char c : bytes)
        if (c == ';') CommitColor();
      break;
    case Destination::Picture:
      if (m_TextOnly) break;
      for (char c : bytes) {
        int nibble = -1;
        if (c >= '0' && c <= '9')
          nibble = c - '0';
        else if (c >= 'a' && c <= 'f')
          nibble = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
          nibble = c - 'A' + 10;
        // Line breaks and other characters between hex digits are passed over. The first digit of
        // a pair waits in pendingNibble, even across calls, so a pair may be split: 8 and then 9
        // give 8 * 16 + 9 = 137.
        if (nibble < 0) continue;
        if (m_Picture.pendingNibble < 0) {
          m_Picture.pendingNibble = nibble;
        } else {
          m_Picture.data.append(static_cast<char>(m_Picture.pendingNibble * 16 + nibble));
          m_Picture.pendingNibble = -1;
        }
      }
      break;
    case Destination::Hidden:
      break;
  }
}

// Decodes with the font and destination of the current state, so it has to run before either
// changes. ReadRtf calls it ahead of every brace and every control word it handles.
void TRtfReader::FlushBytes() {
  if (m_Bytes.empty()) return;
  m_Decoded.truncate(0);
  const int codePage = CurrentCodePage();
  // A negative page means a symbol font. It is kept off this short cut because it gives ASCII
  // bytes other meanings, such as 0x6E, which becomes a square.
  if (m_TextSink && codePage >= 0 && TRtfCodePage::IsAscii(m_Bytes)) {
    // Shown text of ASCII bytes goes to the text sink as it is, without a QString between.
    const State &state = Top();
    if (state.destination == Destination::Text && !state.hidden)
      m_TextSink->AddAsciiText(m_Bytes, state.inTable, m_RowColumns);
    m_Bytes.clear();
    return;
  }
  if (codePage < 0)
    DecodeSymbolFont(m_Bytes, m_Decoded);
  else
    m_CodePages.Decode(codePage, m_Bytes, m_Decoded);
  m_Bytes.clear();
  EmitText(m_Decoded);
}

void TRtfReader::EmitText(const QString &text) {
  const State &state = Top();
  if (state.hidden) return;
  if (state.destination == Destination::FieldInstruction) {
    // An instruction longer than any real one is not kept; the text alone needs none.
    if (!m_TextOnly && m_FieldInstruction.size() < 4096) m_FieldInstruction += text;
    return;
  }
  if (state.destination != Destination::Text) return;
  if (state.linkTarget.isEmpty()) {
    m_Sink.AddText(text, state.charFormat, state.inTable, m_RowColumns);
    return;
  }
  // The link's look goes on a copy, so the state's own format stays as the note set it.
  QTextCharFormat format = state.charFormat;
  format.setAnchor(true);
  format.setAnchorHref(state.linkTarget);
  format.setFontUnderline(true);
  format.setForeground(QColor(0, 0, 255));
  m_Sink.AddText(text, format, state.inTable, m_RowColumns);
}

void TRtfReader::EmitCharacter(char16_t ch) {
  // Comes first for two reasons: earlier bytes must reach the sink before this character, and the
  // flush uses m_Decoded itself.
  FlushBytes();
  m_Decoded.truncate(0);
  m_Decoded += QChar(ch);
  EmitText(m_Decoded);
}

void TRtfReader::EndParagraph() {
  const State &state = Top();
  if (state.destination == Destination::FieldInstruction) {
    // Inside an instruction a paragraph end merely separates two arguments.
    m_FieldInstruction += u' ';
    return;
  }
  if (state.destination != Destination::Text || state.hidden) return;
  m_Sink.EndParagraph(state.blockFormat, state.inTable, m_RowColumns);
}

// The page for the current text, or -1 for a symbol font. A font's own page wins over the
// document's: in a note of page 1252, text in a font with \fcharset204 is read as 1251. An unknown
// font, or one without a page, leaves the document's.
int TRtfReader::CurrentCodePage() {
  const State &state = m_Stack.back();
  const int index = state.fontIndex >= 0 ? state.fontIndex : m_DefaultFont;
  if (m_CodePageKnown && index == m_CodePageFont) return m_CodePage;
  m_CodePage = m_DocumentCodePage;
  const auto font = m_Fonts.constFind(index);
  if (font != m_Fonts.constEnd()) {
    if (font->symbol)
      m_CodePage = -1;
    else if (font->codePage > 0)
      m_CodePage = font->codePage;
  }
  m_CodePageFont = index;
  m_CodePageKnown = true;
  return m_CodePage;
}

void TRtfReader::DecodeSymbolFont(std::string_view bytes, QString &out) {
  // Bytes are handled one at a time: 0xB7 becomes the bullet U+2022, and a byte without a mapping
  // is decoded alone.
  for (char c : bytes) {
    const char16_t mapped = SymbolCharacter(static_cast<unsigned char>(c));
    if (mapped != 0)
      out += QChar(mapped);
    else
      m_CodePages.Decode(1252, std::string_view(&c, 1), out);
  }
}

QTextCharFormat TRtfReader::PlainFormat() const {
  QTextCharFormat format;
  const auto font = m_Fonts.constFind(m_DefaultFont);
  if (font != m_Fonts.constEnd() && !font->name.isEmpty())
    format.setFontFamilies(QStringList{font->name});
  return format;
}

void TRtfReader::ApplyLineSpacing(State &state) {
  QTextBlockFormat &block = state.blockFormat;
  const int spacing = state.lineSpacing;
  if (spacing == 0) {
    // Three meanings of one number: \sl360\slmult1 is 360 / 240 = 150 percent, \sl300 alone is at
    // least 300 / 15 = 20 pixels, and \sl-300 is exactly 20 pixels.
    block.setLineHeight(100, QTextBlockFormat::SingleHeight);
  } else if (state.lineSpacingMultiple) {
    // 240 twips are one line.
    block.setLineHeight(std::clamp(std::abs(spacing) * 100.0 / 240.0, 10.0, 1000.0),
                        QTextBlockFormat::ProportionalHeight);
  } else if (spacing > 0) {
    block.setLineHeight(std::min(spacing / kTwipsPerPixel, 1000.0),
                        QTextBlockFormat::MinimumHeight);
  } else {
    block.setLineHeight(std::min(-static_cast<double>(spacing) / kTwipsPerPixel, 1000.0),
                        QTextBlockFormat::FixedHeight);
  }
}

void TRtfReader::CommitFont() {
  PendingFont &pending = m_PendingFont;
  // The first definition of a number wins. An entry without a number is not stored, but the
  // pending font is reset in either case.
  if (pending.index >= 0 && !m_Fonts.contains(pending.index)) {
    Font font;
    // Character set 2 marks a symbol font. For the page, \cpg goes before \fcharset; if both give
    // 0, the 0 is stored and means the document's page.
    font.symbol = pending.charset == 2;
    font.codePage =
        pending.codePage > 0 ? pending.codePage : TRtfCodePage::CodePageOfCharset(pending.charset);
    // A font's name is written in the font's own character set.
    const std::string_view name(pending.name);
    const int codePage = font.codePage > 0 ? font.codePage : m_DocumentCodePage;
    m_CodePages.Decode(codePage, name.substr(0, std::min<size_t>(name.size(), 256)), font.name);
    font.name = font.name.trimmed();
    m_Fonts.insert(pending.index, font);
    // The new font may be the very one whose missing entry shaped the cached answer.
    m_CodePageKnown = false;
  }
  pending = PendingFont();
}

// The order of entries is their number in \cf and \cb, so an empty entry must be appended too. A
// component left out counts as 0 once another is given: \red255; is pure red.
void TRtfReader::CommitColor() {
  // An entry without components is the automatic colour.
  if (m_Red < 0 && m_Green < 0 && m_Blue < 0)
    m_Colors.append(QColor());
  else
    m_Colors.append(QColor(std::max(m_Red, 0), std::max(m_Green, 0), std::max(m_Blue, 0)));
  m_Red = m_Green = m_Blue = -1;
}

void TRtfReader::FinishFieldInstruction() {
  if (m_TextOnly) return;
  const QString target = HyperlinkTarget(m_FieldInstruction);
  m_FieldInstruction.clear();
  // The group of \fldinst is already popped, so the target lands in the state of the enclosing
  // \field. The \fldrslt group that follows copies that state, and EmitText makes its text a link.
  if (!target.isEmpty()) Top().linkTarget = target;
}

void TRtfReader::FinishPicture() {
  Picture &picture = m_Picture;
  // The sink is still told of the image, with an empty format, so that it can account for its
  // place in the text.
  if (m_TextOnly) {
    picture = Picture();
    const State &state = Top();
    if (state.destination == Destination::Text && !state.hidden)
      m_Sink.AddImage(QTextImageFormat(), state.inTable, m_RowColumns);
    return;
  }
  QTextImageFormat format;
  QImage image;
  if (picture.type != Picture::Type::Unknown && !picture.data.isEmpty())
    image = DecodePicture(picture.data, picture.type == Picture::Type::Png ? "PNG" : "JPG");

  double width = image.isNull() ? 0 : image.width();
  double height = image.isNull() ? 0 : image.height();
  // The goal size, in twips, goes first: \picwgoal1440 gives 1440 / 15 = 96 pixels, and
  // \picscalex50 then makes it 48. Next comes the size of the decoded image; \picw and \pich serve
  // only when there is none.
  if (picture.goalWidth > 0 && picture.goalHeight > 0) {
    width = picture.goalWidth / kTwipsPerPixel;
    height = picture.goalHeight / kTwipsPerPixel;
  } else if (image.isNull() && picture.width > 0 && picture.height > 0) {
    width = picture.width;
    height = picture.height;
  }
  if (picture.scaleX > 0) width = width * std::min(picture.scaleX, 1000) / 100.0;
  if (picture.scaleY > 0) height = height * std::min(picture.scaleY, 1000) / 100.0;
  // A size that is missing or below one pixel becomes 32 by 32, so even a picture without any data
  // stays visible.
  if (width < 1 || height < 1) width = height = 32;
  format.setWidth(std::min<double>(width, kMaxImageSide));
  format.setHeight(std::min<double>(height, kMaxImageSide));

  if (image.isNull()) {
    const QString name = QStringLiteral("olv-rtf:placeholder");
    // One placeholder is registered per reader, and all unreadable pictures refer to it by name.
    if (!m_PlaceholderAdded) {
      m_PlaceholderAdded = true;
      // A grey frame: pictures the pane cannot draw still take their place.
      QImage placeholder(16, 16, QImage::Format_RGB32);
      placeholder.fill(QColor(0xE0, 0xE0, 0xE0));
      for (int i = 0; i < 16; ++i) {
        const QRgb edge = qRgb(0x80, 0x80, 0x80);
        placeholder.setPixel(i, 0, edge);
        placeholder.setPixel(i, 15, edge);
        placeholder.setPixel(0, i, edge);
        placeholder.setPixel(15, i, edge);
      }
      m_Document->addResource(QTextDocument::ImageResource, QUrl(name), placeholder);
    }
    format.setName(name);
  } else {
    // The counter gives each image a name of its own; under a shared name a later picture would
    // replace an earlier one.
    const QString name = QStringLiteral("olv-rtf:image%1").arg(++m_ImageCount);
    m_Document->addResource(QTextDocument::ImageResource, QUrl(name), image);
    format.setName(name);
  }
  // Lets go of the picture's bytes once the image is made, and leaves no values behind for the
  // next picture.
  picture = Picture();
  const State &state = Top();
  if (state.destination == Destination::Text && !state.hidden)
    m_Sink.AddImage(format, state.inTable, m_RowColumns);
}
