/*
 * Turns Markdown into RTF in one pass: md4c parses the text and calls back for blocks, spans and
 * pieces of text, and TRenderer appends the matching RTF to one string. An RTF group opened by an
 * Enter call is closed by its Leave call, so the two must change together. Paragraphs are tracked
 * by flags, since list items, table cells and loose text can start or reuse one without a
 * paragraph block. Quote depth and the stack of open lists give the indent. FirstHeading runs the
 * same parser with a small collector in place of the renderer.
 */
#include "TMarkdownRtf.h"

#include <md4c.h>

#include <string>
#include <vector>

namespace {

constexpr unsigned KFlags = MD_DIALECT_GITHUB;
// A twip is 1/1440 inch, so a list level indents by a quarter inch and a quote by about 1 cm.
constexpr int KListIndent = 360, KQuoteIndent = 567;  // twips
constexpr int KCellWidth = 2400;
// Heading levels start at 1, so entry 0 is only a filler. Level 1 gives 36 half-points, which is
// 18 point.
const int KHeadingSize[] = {0, 36, 30, 26, 23, 21, 20};  // half-points, by level

// Appends UTF-8 text to RTF: the three special characters escaped, non-ASCII as \uN with "?"
// for readers without Unicode.
void AppendEscaped(std::string &out, const char *text, size_t size) {
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  const unsigned char *end = p + size;
  while (p < end) {
    // Runs of plain ASCII go in at once.
    const unsigned char *run = p;
    while (p < end && *p >= 0x20 && *p < 0x80 && *p != '\\' && *p != '{' && *p != '}') ++p;
    if (p > run) out.append(reinterpret_cast<const char *>(run), size_t(p - run));
    if (p >= end) break;
    const unsigned char c = *p;
    // A line break in the source means nothing in RTF, so it becomes a space here. Callers that
    // need a real break write \line themselves.
    if (c < 0x80) {
      if (c == '\\' || c == '{' || c == '}') out += '\\';
      if (c == '\t') out += "\\tab ";
      else if (c == '\n' || c == '\r') out += ' ';
      else out += char(c);
      ++p;
      continue;
    }
    // These defaults stand for a byte that starts no complete sequence: it yields one U+FFFD and
    // the loop moves on by one byte, so it cannot stall or read past the end.
    uint32_t code = 0xFFFD;
    int length = 1;
    if ((c & 0xE0) == 0xC0 && end - p >= 2) {
      code = (c & 0x1F) << 6 | (p[1] & 0x3F);
      length = 2;
    } else if ((c & 0xF0) == 0xE0 && end - p >= 3) {
      code = (c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
      length = 3;
    } else if ((c & 0xF8) == 0xF0 && end - p >= 4) {
      code = (c & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
      length = 4;
    }
    p += length;
    auto unit = [&out](uint32_t u) {
      out += "\\u";
      out += std::to_string(int16_t(u));
      out += '?';
    };
    if (code > 0xFFFF) {
      code -= 0x10000;
      unit(0xD800 + (code >> 10));
      unit(0xDC00 + (code & 0x3FF));
    } else {
      unit(code);
    }
  }
}

void AppendEscaped(std::string &out, const QString &text) {
  const QByteArray utf8 = text.toUtf8();
  AppendEscaped(out, utf8.constData(), size_t(utf8.size()));
}

// The character an entity such as "&amp;" or "&#x41;" stands for; the entity itself when it is
// not one of the common ones.
QString DecodeEntity(const char *text, size_t size) {
  const QString entity = QString::fromUtf8(text, qsizetype(size));
  if (entity.startsWith(QLatin1String("&#"))) {
    bool ok = false;
    const bool hex = entity.size() > 2 && (entity[2] == u'x' || entity[2] == u'X');
    // Cuts off the prefix and the closing semicolon: "&#x41;" leaves "41", read in base 16 as 65.
    // A failed conversion, zero or a value above 0x10FFFF falls through to U+FFFD.
    const uint code = entity.mid(hex ? 3 : 2).chopped(1).toUInt(&ok, hex ? 16 : 10);
    if (ok && code > 0 && code <= 0x10FFFF) {
      const char32_t c = code;
      return QString::fromUcs4(&c, 1);
    }
    return QString(QChar(0xFFFD));
  }
  static const struct {
    const char *Name;
    char16_t Char;
  } KNamed[] = {{"&amp;", u'&'},      {"&lt;", u'<'},      {"&gt;", u'>'},     {"&quot;", u'"'},
                {"&apos;", u'\''},    {"&nbsp;", 0xA0},    {"&copy;", 0xA9},   {"&reg;", 0xAE},
                {"&mdash;", 0x2014},  {"&ndash;", 0x2013}, {"&hellip;", 0x2026}, {"&rarr;", 0x2192},
                {"&larr;", 0x2190},   {"&times;", 0xD7},   {"&trade;", 0x2122}, {"&eacute;", 0xE9},
                {"&egrave;", 0xE8},   {"&agrave;", 0xE0},  {"&ccedil;", 0xE7}, {"&auml;", 0xE4},
                {"&ouml;", 0xF6},     {"&uuml;", 0xFC},    {"&szlig;", 0xDF},  {"&euro;", 0x20AC},
                {"&laquo;", 0xAB},    {"&raquo;", 0xBB},   {"&deg;", 0xB0},    {"&middot;", 0xB7}};
  for (const auto &named : KNamed)
    if (entity == QLatin1String(named.Name)) return QString(QChar(named.Char));
  return entity;
}

// Joins an attribute such as a link destination from the pieces md4c splits it into, decoding the
// entities. An attribute without text gives an empty string.
QString AttributeText(const MD_ATTRIBUTE &attribute) {
  QString text;
  if (!attribute.text) return text;
  // The offsets hold one entry more than there are pieces, equal to the attribute's size. That
  // entry ends the loop and also gives the last piece its length.
  for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
    const char *start = attribute.text + attribute.substr_offsets[i];
    const size_t size = attribute.substr_offsets[i + 1] - attribute.substr_offsets[i];
    if (attribute.substr_types[i] == MD_TEXT_ENTITY) text += DecodeEntity(start, size);
    else if (attribute.substr_types[i] == MD_TEXT_NULLCHAR) text += QChar(0xFFFD);
    else text += QString::fromUtf8(start, qsizetype(size));
  }
  return text;
}

// A field instruction's quoted argument: backslashes doubled for the field, then escaped for RTF.
void AppendFieldArgument(std::string &out, const QString &argument) {
  QString text = argument;
  // The field parser reads backslashes again after RTF has been unescaped, so a\b must reach the
  // file with four of them.
  text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  // A quote would end the field argument early, so it is percent-encoded.
  text.replace(QLatin1Char('"'), QLatin1String("%22"));
  AppendEscaped(out, text);
}

// Receives the md4c events and builds the RTF in Out. It keeps references to the two callbacks,
// which must outlive it, and serves one parse, since its state is never reset.
class TRenderer {
 public:
  TRenderer(const TMarkdownRtf::TLinkTarget &linkTarget, const TMarkdownRtf::TPicture &picture)
      : FLinkTarget(linkTarget), FPicture(picture) {}

  std::string Out;

  int EnterBlock(MD_BLOCKTYPE type, void *detail) {
    switch (type) {
      case MD_BLOCK_QUOTE:
        ClosePara();
        // Changed only after the open paragraph is closed. The new depth takes effect at the next
        // OpenPara, through Indent.
        ++FQuotes;
        break;
      case MD_BLOCK_UL:
      case MD_BLOCK_OL:
        ClosePara();
        // Ordered lists start at the number written in the source. Bullet lists never read Next.
        FLists.push_back({type == MD_BLOCK_OL,
                          type == MD_BLOCK_OL ? static_cast<MD_BLOCK_OL_DETAIL *>(detail)->start : 0});
        break;
      case MD_BLOCK_LI: {
        ClosePara();
        auto *li = static_cast<MD_BLOCK_LI_DETAIL *>(detail);
        TList &list = FLists.back();
        std::string mark;
        // A task box takes the place of the number or bullet. Plain bullets alternate with depth:
        // filled at levels 1 and 3, hollow at level 2.
        if (li->is_task) AppendEscaped(mark, li->task_mark == ' ' ? QStringLiteral("\u2610 ")
                                                                  : QStringLiteral("\u2611 "));
        else if (list.Ordered) mark = std::to_string(list.Next++) + ".";
        else AppendEscaped(mark, FLists.size() % 2 ? QStringLiteral("\u2022") : QStringLiteral("\u25E6"));
        // The mark waits in FBullet until OpenPara writes it, because it has to follow the
        // paragraph's indent settings.
        FBullet = mark + "\\tab ";
        OpenPara();
        break;
      }
      case MD_BLOCK_HR:
        ClosePara();
        Out += "\\pard\\qc\\sa120 ";
        for (int i = 0; i < 40; ++i) Out += "\\u9472?";
        Out += "\\par\n";
        break;
      case MD_BLOCK_H: {
        ClosePara();
        // The cap keeps the index inside KHeadingSize.
        const unsigned level = std::min(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level, 6u);
        OpenPara();
        // The group opened here keeps bold and size within the heading; LeaveBlock closes it.
        Out += "\\sb240{\\b\\fs" + std::to_string(KHeadingSize[level]) + " ";
        break;
      }
      case MD_BLOCK_CODE:
        ClosePara();
        OpenPara();
        Out += "{\\f1\\fs18 ";
        // Tells Text to keep the line breaks of this code instead of folding them into spaces.
        FCode = true;
        break;
      case MD_BLOCK_HTML:
        FSkipText = true;
        break;
      case MD_BLOCK_P:
        // A list item has already opened a paragraph holding its mark. The item's first text
        // paragraph reuses it, so the mark and the text share a line; later ones start their own.
        if (!FParaOpen || FParaHasText) {
          ClosePara();
          OpenPara();
        }
        break;
      case MD_BLOCK_TABLE:
        ClosePara();
        FColumns = static_cast<MD_BLOCK_TABLE_DETAIL *>(detail)->col_count;
        break;
      case MD_BLOCK_TR:
        // RTF has no table object, so each row repeats its full layout. \cellx gives a cell's
        // right edge, not its width: with no indent, three columns end at 2400, 4800 and 7200.
        Out += "\\trowd\\trgaph108\\trleft" + std::to_string(Indent());
        for (unsigned i = 1; i <= FColumns; ++i)
          Out += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" +
                 std::to_string(Indent() + int(i) * KCellWidth);
        Out += '\n';
        break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD: {
        const MD_ALIGN align = static_cast<MD_BLOCK_TD_DETAIL *>(detail)->align;
        Out += "\\pard\\intbl";
        Out += align == MD_ALIGN_CENTER ? "\\qc" : align == MD_ALIGN_RIGHT ? "\\qr" : "\\ql";
        Out += type == MD_BLOCK_TH ? "{\\b " : "{";
        // Without this, Text would call OpenPara, whose \pard drops \intbl and takes the text out
        // of the table.
        FParaOpen = true;  // the cell is the paragraph
        FParaHasText = false;
        break;
      }
      default:
        break;
    }
    return 0;
  }

  int LeaveBlock(MD_BLOCKTYPE type, void *) {
    switch (type) {
      case MD_BLOCK_QUOTE:
        ClosePara();
        --FQuotes;
        break;
      case MD_BLOCK_UL:
      case MD_BLOCK_OL:
        ClosePara();
        FLists.pop_back();
        break;
      case MD_BLOCK_H:
        Out += '}';
        ClosePara();
        break;
      case MD_BLOCK_CODE:
        // The block's last line ends in a line break that ends the paragraph too.
        if (Out.size() >= 6 && Out.compare(Out.size() - 6, 6, "\\line ") == 0) Out.resize(Out.size() - 6);
        Out += '}';
        FCode = false;
        ClosePara();
        break;
      case MD_BLOCK_HTML:
        FSkipText = false;
        break;
      case MD_BLOCK_P:
      case MD_BLOCK_LI:
        ClosePara();
        break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD:
        Out += "}\\cell\n";
        // \cell has ended the paragraph, so the flag is cleared directly; ClosePara would add a
        // stray \par.
        FParaOpen = false;
        break;
      case MD_BLOCK_TR:
        Out += "\\row\n";
        break;
      case MD_BLOCK_TABLE:
        // \pard resets \intbl, so what follows is laid out outside the table.
        Out += "\\pard\\sa120\\par\n";
        break;
      default:
        break;
    }
    return 0;
  }

  int EnterSpan(MD_SPANTYPE type, void *detail) {
    if (FImages > 0) return 0;  // inside a picture only its alternative text counts
    switch (type) {
      case MD_SPAN_EM: Out += "{\\i "; break;
      case MD_SPAN_STRONG: Out += "{\\b "; break;
      case MD_SPAN_CODE: Out += "{\\f1 "; break;
      case MD_SPAN_DEL: Out += "{\\strike "; break;
      case MD_SPAN_U: Out += "{\\ul "; break;
      case MD_SPAN_A: {
        const QString href = AttributeText(static_cast<MD_SPAN_A_DETAIL *>(detail)->href);
        // With no callback set, the destination is used as written.
        const QString target = FLinkTarget ? FLinkTarget(href) : href;
        // Three groups are still open once this case ends: the field, its result and the
        // formatting. LeaveSpan closes them with "}}}".
        Out += "{\\field{\\*\\fldinst HYPERLINK \"";
        AppendFieldArgument(Out, target);
        Out += "\"}{\\fldrslt {\\ul\\cf1 ";
        break;
      }
      case MD_SPAN_IMG: {
        ++FImages;
        // A picture counts as content, so a paragraph that follows it does not reuse this one.
        FParaHasText = true;
        const QString source = AttributeText(static_cast<MD_SPAN_IMG_DETAIL *>(detail)->src);
        QByteArray data;
        bool jpeg = false;
        FImageShown = FPicture && FPicture(source, data, jpeg);
        if (FImageShown) {
          Out += jpeg ? "{\\pict\\jpegblip\n" : "{\\pict\\pngblip\n";
          static const char KHex[] = "0123456789abcdef";
          const size_t at = Out.size();
          // The picture goes in as hex, two digits a byte, so the string is grown once and filled
          // in place. Byte 0x89 becomes "89".
          Out.resize(at + size_t(data.size()) * 2);
          for (qsizetype i = 0; i < data.size(); ++i) {
            Out[at + 2 * i] = KHex[uchar(data[i]) >> 4];
            Out[at + 2 * i + 1] = KHex[uchar(data[i]) & 15];
          }
          Out += "}";
        } else {
          Out += "[";
        }
        break;
      }
      default: break;
    }
    return 0;
  }

  int LeaveSpan(MD_SPANTYPE type, void *) {
    if (type == MD_SPAN_IMG) {
      // Closes the bracket that EnterSpan opened around the alternative text; an embedded picture
      // has closed its own group already.
      if (--FImages == 0 && !FImageShown) Out += "]";
      return 0;
    }
    if (FImages > 0) return 0;
    switch (type) {
      case MD_SPAN_A: Out += "}}}"; break;
      case MD_SPAN_EM: case MD_SPAN_STRONG: case MD_SPAN_CODE: case MD_SPAN_DEL: case MD_SPAN_U:
        Out += '}';
        break;
      default: break;
    }
    return 0;
  }

  int Text(MD_TEXTTYPE type, const char *text, MD_SIZE size) {
    if (FSkipText || type == MD_TEXT_HTML) return 0;
    // The alternative text is dropped when the picture itself is embedded.
    if (FImages > 0 && FImageShown) return 0;
    // Text can arrive with no paragraph open, for example in a tight list item after a nested
    // block.
    if (!FParaOpen) OpenPara();
    FParaHasText = true;
    switch (type) {
      case MD_TEXT_NULLCHAR: Out += "\\u-3?"; break;
      case MD_TEXT_BR: Out += "\\line "; break;
      case MD_TEXT_SOFTBR: Out += ' '; break;
      case MD_TEXT_ENTITY: AppendEscaped(Out, DecodeEntity(text, size)); break;
      case MD_TEXT_CODE:
        if (FCode) {
          // A code block's lines arrive with their line breaks.
          const char *start = text, *end = text + size;
          // AppendEscaped would turn each line break into a space, so the text is cut at the
          // breaks and \line is written between the parts.
          for (const char *p = text; p < end; ++p) {
            if (*p != '\n') continue;
            AppendEscaped(Out, start, size_t(p - start));
            Out += "\\line ";
            start = p + 1;
          }
          AppendEscaped(Out, start, size_t(end - start));
          break;
        }
        [[fallthrough]];
      default: AppendEscaped(Out, text, size); break;
    }
    return 0;
  }

 private:
  struct TList {
    bool Ordered;
    unsigned Next;
  };

  // Nested lists and quotes add up: one list inside one quote gives 567 + 360 = 927.
  int Indent() const { return FQuotes * KQuoteIndent + int(FLists.size()) * KListIndent; }

  // Starts a paragraph from reset settings. A pending mark gets a hanging indent: at depth 1 it
  // stands at 0 and the tab takes the text to 360. The mark is used once, so later paragraphs of
  // the item line up with the text and show no mark.
  void OpenPara() {
    Out += "\\pard\\sa120";
    const int indent = Indent();
    if (indent > 0) Out += "\\li" + std::to_string(indent);
    if (!FBullet.empty()) {
      Out += "\\fi-" + std::to_string(KListIndent) + "\\tx" + std::to_string(indent) + " " + FBullet;
      FBullet.clear();
    } else {
      Out += ' ';
    }
    // Colour 2 is the grey in Render's colour table; colour 1 is the blue used for links.
    if (FQuotes > 0) Out += "\\cf2 ";
    FParaOpen = true;
    FParaHasText = false;
  }

  // Does nothing when no paragraph is open, so block handlers can call it without checking.
  void ClosePara() {
    if (!FParaOpen) return;
    Out += "\\par\n";
    FParaOpen = false;
  }

  const TMarkdownRtf::TLinkTarget &FLinkTarget;
  const TMarkdownRtf::TPicture &FPicture;
  std::vector<TList> FLists;
  std::string FBullet;
  int FQuotes = 0;
  // Set when a table starts and read by each of its rows.
  unsigned FColumns = 0;
  int FImages = 0;
  // Outcome of the last picture lookup, which Text and LeaveSpan need after EnterSpan has
  // returned.
  bool FImageShown = false;
  bool FParaOpen = false, FParaHasText = false;
  bool FCode = false, FSkipText = false;
};

// Connects md4c's C callbacks to the methods of R. The lambdas capture nothing, so they convert to
// plain function pointers; the object arrives as user data, so md_parse must be given an R.
template <typename R>
MD_PARSER ParserOf() {
  MD_PARSER parser{};
  parser.flags = KFlags;
  parser.enter_block = [](MD_BLOCKTYPE t, void *d, void *u) { return static_cast<R *>(u)->EnterBlock(t, d); };
  parser.leave_block = [](MD_BLOCKTYPE t, void *d, void *u) { return static_cast<R *>(u)->LeaveBlock(t, d); };
  parser.enter_span = [](MD_SPANTYPE t, void *d, void *u) { return static_cast<R *>(u)->EnterSpan(t, d); };
  parser.leave_span = [](MD_SPANTYPE t, void *d, void *u) { return static_cast<R *>(u)->LeaveSpan(t, d); };
  parser.text = [](MD_TEXTTYPE t, const MD_CHAR *s, MD_SIZE n, void *u) { return static_cast<R *>(u)->Text(t, s, n); };
  return parser;
}

// Collects the first heading's text and stops the parse there.
class THeadingFinder {
 public:
  QString Title;
  int EnterBlock(MD_BLOCKTYPE type, void *) {
    if (type == MD_BLOCK_H && !FDone) FIn = true;
    return 0;
  }
  int LeaveBlock(MD_BLOCKTYPE type, void *) {
    if (type != MD_BLOCK_H || FDone) return 0;
    FIn = false;
    FDone = true;
    // A nonzero result makes md_parse stop and return.
    return 1;  // nothing after the first heading matters
  }
  int EnterSpan(MD_SPANTYPE, void *) { return 0; }
  int LeaveSpan(MD_SPANTYPE, void *) { return 0; }
  int Text(MD_TEXTTYPE type, const char *text, MD_SIZE size) {
    if (!FIn || type == MD_TEXT_HTML) return 0;
    // Emphasis, code and link text inside the heading all end up here as plain text.
    Title += type == MD_TEXT_ENTITY ? DecodeEntity(text, size) : QString::fromUtf8(text, size);
    return 0;
  }

 private:
  bool FIn = false, FDone = false;
};

}  // namespace

QByteArray TMarkdownRtf::Render(const QByteArray &markdown, const TLinkTarget &linkTarget,
                                const TPicture &picture) {
  TRenderer renderer(linkTarget, picture);
  std::string &out = renderer.Out;
  // Leaves a quarter extra for markup, plus the header, to save reallocations; the string still
  // grows if that is too little.
  out.reserve(size_t(markdown.size()) + size_t(markdown.size()) / 4 + 256);
  // The body keeps the pane's default font; only code asks for a monospaced one.
  out += "{\\rtf1\\ansi\\ansicpg1252\\uc1{\\fonttbl{\\f1\\fmodern Courier New;}}"
         "{\\colortbl;\\red0\\green0\\blue238;\\red96\\green96\\blue96;}\n";
  const MD_PARSER parser = ParserOf<TRenderer>();
  md_parse(markdown.constData(), MD_SIZE(markdown.size()), &parser, &renderer);
  out += "}\n";
  return QByteArray(out.data(), qsizetype(out.size()));
}

QString TMarkdownRtf::FirstHeading(const QByteArray &markdown) {
  THeadingFinder finder;
  const MD_PARSER parser = ParserOf<THeadingFinder>();
  md_parse(markdown.constData(), MD_SIZE(markdown.size()), &parser, &finder);
  // A heading may span several source lines; this folds their breaks and repeated spaces into
  // single spaces.
  return finder.Title.simplified();
}
