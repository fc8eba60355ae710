/*
 * Turns an item's file into something the browser pane can show. An entry point picks or looks up
 * the file, ShowFile or ShowDiskFile reads it and fills a TServedSite with the page and the files
 * it names, and ShowSite hands that site to the pane, switches the panes and remembers what is
 * shown. Links clicked there come back through FollowLink, which starts the same path again for
 * the new target or shows a notice page. The helpers before the class turn bytes of unknown
 * encoding, e-mail messages and names into text for those pages.
 */
#include "TWebPageComposer.h"

#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QStringDecoder>
#include <QUrl>
#include <QUtf8StringView>

#include "HintLine.h"
#include "IWebBrowserControl.h"
#include "IWebPageHost.h"
#include "TFindEntries.h"
#include "TFrame_WebBrowser.h"
#include "TItemText.h"
#include "TOutline.h"
#include "TPageReferences.h"
#include "TRenamedFiles.h"
#include "TServedSite.h"
#include "TTempFile.h"
#include "TVSK_DllWrapper.h"
#include "__TViewerOptions.h"

namespace {

// In order of preference.
const char *const WebFileExtensions[] = {".html", ".htm", ".mht", ".eml",
                                         ".gif",  ".jpg", ".png", ".txt"};
const char *const PlainTextExtensions[] = {".txt",  ".ini", ".cpp",  ".c",  ".h",
                                           ".java", ".php", ".php3", ".pas"};
const char *const PictureExtensions[] = {".jpg", ".gif", ".png"};

// The extension with its dot, lower-cased; empty when the name has none.
QString LowerExtension(const QString &name) {
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > slash ? name.mid(dot).toLower() : QString();
}

template <size_t N>
bool IsOneOf(const QString &extension, const char *const (&list)[N]) {
  for (const char *entry : list)
    if (extension == QLatin1String(entry)) return true;
  return false;
}

// &, < and > as character entities, and the double quote too: these texts also sit in
// attribute values, and names from a document must not end them.
QByteArray HtmlEscaped(const QByteArray &text) {
  QByteArray result;
  result.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    switch (c) {
      case '&': result += "&amp;"; break;
      case '<': result += "&lt;"; break;
      case '>': result += "&gt;"; break;
      case '"': result += "&quot;"; break;
      default: result += c;
    }
  }
  return result;
}

// The disk path a local address names: a path as it is, a file: address without its scheme.
// Empty for anything else.
QString LocalPathOf(const QString &path) {
  const qsizetype scheme = path.indexOf(QLatin1String("file://"), 0, Qt::CaseInsensitive);
  if (scheme >= 0) return path.mid(scheme + 7);
  const qsizetype colon = path.indexOf(QLatin1Char(':'));
  // A colon at index 1 follows a drive letter, as in C:\docs. In http: it is at index 4, which
  // gives the empty text that OpenInBrowser takes for a web address.
  if (path.startsWith(QLatin1Char('/')) || colon == 1) return path;
  return QString();
}

// The characters of Windows-1252's bytes 0x80 to 0x9F; the five it leaves out stay C1 controls.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The length of the well-formed UTF-8 sequence at i, or 0 when there is none.
int Utf8SequenceAt(const unsigned char *bytes, qsizetype i, qsizetype size) {
  const unsigned char lead = bytes[i];
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The range of the second byte is narrowed for four lead bytes: at least A0 after E0 and 90
    // after F0 shut out overlong forms, at most 9F after ED the surrogates, and at most 8F after
    // F4 the codes above U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The length is checked first, so that a sequence cut off by the end of the text is not read
  // past it.
  if (i + length > size || bytes[i + 1] < low || bytes[i + 1] > high) return 0;
  for (int k = 2; k < length; ++k)
    if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return 0;
  return length;
}

// Text of unknown encoding: what is well-formed UTF-8 is read as UTF-8, any other byte as
// Windows-1252.
QString DecodeEightBit(const QByteArray &text) {
  if (QUtf8StringView(text).isValidUtf8()) return QString::fromUtf8(text);
  const auto *bytes = reinterpret_cast<const unsigned char *>(text.constData());
  const qsizetype size = text.size();
  QString result;
  result.reserve(size);
  qsizetype i = 0;
  while (i < size) {
    const unsigned char byte = bytes[i];
    if (byte < 0x80) {
      result += QChar(byte);
      ++i;
      continue;
    }
    const int length = Utf8SequenceAt(bytes, i, size);
    if (length == 0) {
      // Only bytes 0x80 to 0x9F need the table. From 0xA0 on Windows-1252 and Unicode agree, so a
      // lone E9 becomes U+00E9.
      result += byte < 0xA0 ? QChar(Windows1252High[byte - 0x80]) : QChar(byte);
      ++i;
      continue;
    }
    // The mask drops the length bits of the lead byte, then each further byte adds six bits: C3 A9
    // gives 3, then 3 * 64 + 41 = 233, which is U+00E9. A code above U+FFFF becomes two QChars
    // below.
    char32_t code = byte & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) code = (code << 6) | (bytes[i + k] & 0x3F);
    result += QString::fromUcs4(&code, 1);
    i += length;
  }
  return result;
}

QString Utf8Text(const QByteArray &bytes) { return QString::fromUtf8(bytes); }

// ---- e-mail messages ----

struct TMessagePart {
  QMap<QByteArray, QByteArray> Headers;  // lower-case names, unfolded values
  QByteArray Body;
};

// Splits a message or part into its headers and its body.
TMessagePart SplitMessage(const QByteArray &text) {
  TMessagePart part;
  qsizetype end = text.indexOf("\r\n\r\n");
  qsizetype bodyStart = end + 4;
  const qsizetype lf = text.indexOf("\n\n");
  // The earlier of the two kinds of blank line wins, so a message with bare LF headers is not
  // split at a CR LF pair further down in its body.
  if (lf >= 0 && (end < 0 || lf < end)) {
    end = lf;
    bodyStart = lf + 2;
  }
  // Without a blank line the whole text is headers and the body is empty.
  if (end < 0) {
    end = text.size();
    bodyStart = text.size();
  }
  QByteArray name;
  for (QByteArray line : text.left(end).split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    // A line that starts with a blank continues the header before it: its trimmed text is joined
    // on with one space. Before the first header there is nothing to continue, and the line is
    // dropped.
    if (!line.isEmpty() && (line.at(0) == ' ' || line.at(0) == '\t')) {
      if (!name.isEmpty()) part.Headers[name] += ' ' + line.trimmed();
      continue;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    name = line.left(colon).trimmed().toLower();
    part.Headers[name] = line.mid(colon + 1).trimmed();
  }
  part.Body = text.mid(bodyStart);
  return part;
}

// The value of parameter name of a header value ("text/html; charset=utf-8").
QByteArray HeaderParameter(const QByteArray &value, const QByteArray &name) {
  // name must be given in lower case, as only the item's side is folded. The media type in front
  // of the first semicolon has no = and is passed over.
  for (const QByteArray &item : value.split(';')) {
    const qsizetype equals = item.indexOf('=');
    if (equals < 0 || item.left(equals).trimmed().toLower() != name) continue;
    QByteArray parameter = item.mid(equals + 1).trimmed();
    if (parameter.size() >= 2 && parameter.startsWith('"') && parameter.endsWith('"'))
      parameter = parameter.mid(1, parameter.size() - 2);
    return parameter;
  }
  return QByteArray();
}

// =C3=A9 becomes the two bytes C3 and A9, still to be read in the part's character set. A = at a
// line end joins the two lines, and a = without two hex digits after it stays as it is.
QByteArray DecodeQuotedPrintable(const QByteArray &text) {
  QByteArray result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char c = text.at(i);
    if (c != '=') {
      result += c;
      continue;
    }
    if (i + 1 < text.size() && (text.at(i + 1) == '\n' || text.at(i + 1) == '\r')) {
      ++i;  // a soft line break
      if (text.at(i) == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') ++i;
      continue;
    }
    bool ok = false;
    const int value = i + 2 < text.size() ? text.mid(i + 1, 2).toInt(&ok, 16) : 0;
    if (ok) {
      result += char(value);
      i += 2;
    } else {
      result += c;
    }
  }
  return result;
}

// The part's body as text, its transfer encoding undone and its character set read.
QString PartText(const TMessagePart &part) {
  // The transfer encoding is undone first, since the character set describes the bytes beneath it.
  // Other encodings, such as 7bit and 8bit, leave the body as it is.
  const QByteArray encoding = part.Headers.value("content-transfer-encoding").toLower();
  QByteArray body = part.Body;
  if (encoding == "base64")
    body = QByteArray::fromBase64(body);
  else if (encoding == "quoted-printable")
    body = DecodeQuotedPrintable(body);
  const QByteArray charset = HeaderParameter(part.Headers.value("content-type"), "charset");
  if (!charset.isEmpty()) {
    QStringDecoder decoder(charset.constData());
    if (decoder.isValid()) return decoder.decode(body);
  }
  return DecodeEightBit(body);
}

// The first part of the message of type wanted ("text/html" or "text/plain"), depth first.
bool FindMessagePart(const TMessagePart &part, const QByteArray &wanted, QString &text,
                     int depth) {
  // A part without a content type counts as plain text, as the mail standard has it.
  const QByteArray contentType = part.Headers.value("content-type", "text/plain");
  const QByteArray type = contentType.split(';').first().trimmed().toLower();
  if (type.startsWith("multipart/")) {
    const QByteArray boundary = HeaderParameter(contentType, "boundary");
    // Nesting is bounded, since the message decides how many levels it has: a multipart at depth 0
    // to 8 is opened, a deeper one is not.
    if (boundary.isEmpty() || depth > 8) return false;
    const QByteArray delimiter = "--" + boundary;
    const QList<QByteArray> pieces = part.Body.split('\n');
    QByteArray current;
    bool inside = false;
    // Lines are gathered in current while inside a part. A delimiter line ends the part gathered
    // so far, which is then split and searched, and starts the next one. The closing delimiter,
    // with its extra --, leaves inside false, so what follows it is ignored, like the text before
    // the first delimiter.
    for (QByteArray line : pieces) {
      const QByteArray bare = line.endsWith('\r') ? line.left(line.size() - 1) : line;
      if (bare == delimiter || bare == delimiter + "--") {
        if (inside && FindMessagePart(SplitMessage(current), wanted, text, depth + 1)) return true;
        current.clear();
        inside = bare == delimiter;
        continue;
      }
      if (inside) current += line + '\n';
    }
    return false;
  }
  if (type != wanted) return false;
  text = PartText(part);
  return true;
}

}  // namespace

// options and host may be null: without options pages are shown offline and silent with plain text
// wrapped, and without a host nothing is shown. outline is used unchecked and must be there.
TWebPageComposer::TWebPageComposer(TOutline *outline, __TViewerOptions *options,
                                   IWebPageHost *host)
    : FOutline(outline), FOptions(options), FHost(host) {}

// ---- templates ----

QString TWebPageComposer::PlainTextTemplate() {
  return QStringLiteral(
             "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
             "<meta name=\"Author\" content=\"%1\">"
             "<meta name=\"Description\" content=\"Web Template for Plain Text\">"
             "<meta name=\"GENERATOR\" content=\"Arbora 4.x\"></head><body>"
             "<div align=\"center\"><table width=\"100%\"><tr><td bgcolor=\"#f0f0f0\">"
             "<font face=\"Verdana, Arial, Helvetica, sans-serif\" size=\"2\" color=\"#000000\">"
             "%PLAINTEXT%</font></td></tr></table></div></body></html>")
      .arg(QLatin1String(MakerName));
}

QString TWebPageComposer::AlbumTemplate() {
  return QStringLiteral(
             "<html><head><meta charset=\"utf-8\"><style type=\"text/css\"><!--\n"
             ".a2 { text-decoration: none; color: #0099CC }\n"
             ".a2:visited { text-decoration: none; color: #800000 }\n"
             ".a2:hover {text-decoration: underline; color: #ff0000}\n"
             "--></style></head><body link=\"#3333cc\" vlink=\"#000066\">"
             "<div align=\"center\"><table border=\"0\" bgcolor=\"#306498\" cellspacing=\"1\">"
             "<tr><td bgcolor=\"#306498\"><p align=\"left\"><font face=\"Verdana\" "
             "color=\"#ffffff\" size=\"2\">%PICTURETITLE%</font></p></td></tr>"
             "<tr><td bgcolor=\"#ffffff\" valign=\"top\" align=\"left\"><div align=\"center\">"
             "<img border=\"0\" src=\"%PICTUREFILEPATH%\" alt=\"%PICTUREFILENAME%\"></div>"
             "</td></tr>"
             "<tr><td><p align=\"right\"><font face=\"Verdana\" color=\"#ffffff\" size=\"2\">"
             "%PICTUREHINT%</font></p></td></tr></table></div>"
             "<p align=\"center\">&nbsp;</p><p align=\"center\">&nbsp;</p>"
             "<p align=\"center\"><font face=\"Verdana\" size=\"2\" color=\"#008000\">"
             "[%PICTUREFILENAME%]<br>Default photo frame<br>"
             "Arbora -- freeform outline database<br>"
             "<a class=\"a2\" href=\"%1\">%1</a><br>"
             "<a class=\"a2\" href=\"mailto:%2\">%2</a></font></p></body></html>")
      .arg(QLatin1String(MakerWebSite), QLatin1String(MakerSupportAddress));
}

QString TWebPageComposer::MissingFileTemplate() {
  return QStringLiteral(
      "<html><body><font face='Verdana' size='2'>Could not find the following file/folder:"
      "<br><b>%FILELINK%</b><p>Please click 'Text' tool button to return ...</font></body>"
      "</html>");
}

// ---- composition ----

bool TWebPageComposer::IsPlainFileName(const QString &name) {
  // Neither a path nor an address passes. A slash, a backslash or a colon could lead to another
  // folder, a drive or a scheme, and a zero character would cut the name short where it is passed
  // on as a C string.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (const QChar c : name) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':') ||
        c == QChar(0))
      return false;
  }
  return true;
}

// Shows the file that ChoosePageFile picks for the item. False leaves the panes' visibility as it
// was: there is no document or folder, no file to choose, the user pressed Esc, the file could not
// be read, or the pane refused it.
bool TWebPageComposer::ComposeWebPage(const QString &itemPath) {
  // Done before any check, so the outline's temporary files are cleared even when nothing new gets
  // shown.
  FOutline->ClearDocTempFiles();
  const TVSK_DllWrapper *dll = FOutline->Engine();
  const vsk_handle document = FOutline->Document();
  if (!dll || document == 0) return false;
  const vsk_handle folder = dll->vsk_get_folder(document, itemPath.toUtf8().constData(), 0);
  if (folder == 0) return false;

  TAutoHintLine busy(QStringLiteral("Selecting web files..."), true, false);
  QString name;
  const vsk_handle file = ChoosePageFile(folder, itemPath, name);
  if (file == 0) return false;
  const bool offline = FOptions ? FOptions->BrowseOffline() : true;
  const bool silent = FOptions ? FOptions->BrowseSilent() : true;
  return ShowFile(itemPath, folder, file, name, offline, silent, QString());
}

bool TWebPageComposer::ShowItemFile(const QString &itemPath, const QString &name,
                                    const QString &fragment) {
  const TVSK_DllWrapper *dll = FOutline->Engine();
  const vsk_handle document = FOutline->Document();
  if (!dll || document == 0 || !IsPlainFileName(name)) return false;
  const vsk_handle folder = dll->vsk_get_folder(document, itemPath.toUtf8().constData(), 0);
  const vsk_handle file =
      folder == 0 ? 0 : dll->vsk_folder_getfile(folder, name.toUtf8().constData(), 0);
  if (file == 0) return false;
  const bool offline = FOptions ? FOptions->BrowseOffline() : true;
  const bool silent = FOptions ? FOptions->BrowseSilent() : true;
  return ShowFile(itemPath, folder, file, name, offline, silent, fragment);
}

QString TWebPageComposer::SiteFolderOf(const QString &itemPath) {
  const QString root = QLatin1String(TOutline::RootPath);
  if (!itemPath.startsWith(root, Qt::CaseInsensitive)) return QString();
  QString folder = itemPath.mid(root.size());
  folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return folder;
}

// Turns a site path into the path the engine stores the file under. Only the last part goes
// through the table of renamed entries, looked up together with its folder; the folder part is
// taken as it is.
QString TWebPageComposer::StoredEnginePath(const QString &sitePath) {
  const TVSK_DllWrapper *dll = FOutline->Engine();
  const vsk_handle document = FOutline->Document();
  // The document's table of renamed entries, read once per document.
  if (dll && document != 0 &&
      (document != FRenamedDocument || FOutline->DocumentPath() != FRenamedDocumentPath)) {
    // Handle and path are both compared, so that another document under the same handle value, or
    // the same one under a new path, gets its table read anew.
    FRenamed = TRenamedFiles::Load(*dll, document);
    FRenamedDocument = document;
    FRenamedDocumentPath = FOutline->DocumentPath();
  }
  const qsizetype slash = sitePath.lastIndexOf(QLatin1Char('/'));
  const QString folder = ItemPathOf(sitePath.left(slash + 1));
  return folder + FRenamed.StoredName(folder, sitePath.mid(slash + 1));
}

QString TWebPageComposer::ItemPathOf(const QString &siteFolder) {
  QString path = siteFolder;
  path.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return QLatin1String(TOutline::RootPath) + path;
}

// Decides by the extension what is served for a file. An HTML page goes with the files it names, a
// picture with an album page around it, a message as HTML, and the rest through AddPlainOrRaw.
// Linked entries and files over the limit are dealt with before that.
bool TWebPageComposer::ShowFile(const QString &itemPath, vsk_handle folder, vsk_handle file,
                                const QString &name, bool offline, bool silent,
                                const QString &fragment) {
  const TVSK_DllWrapper *dll = FOutline->Engine();
  const QString siteFolder = SiteFolderOf(itemPath);
  const QString extension = LowerExtension(name);
  // A linked entry's file is read where it lies; a picture there still gets its album page.
  if (TItemText::IsLinkedFile(dll, file)) {
    const QString target = LocalPathOf(TItemText::GetLinkTarget(dll, file));
    if (IsOneOf(extension, PictureExtensions) && QFileInfo(target).isFile()) {
      auto site = std::make_shared<TServedSite>();
      // A disk folder set on the site makes FollowLink look for its links on the disk instead of
      // in the document.
      site->SetDiskFolder(QFileInfo(target).absolutePath());
      site->AddDiskFile(name, target);
      site->AddBytes(QLatin1String(AlbumPageName), MakeAlbumPage(folder, file, name),
                     "text/html; charset=utf-8");
      return ShowSite(site, QLatin1String(AlbumPageName), offline, silent, QString());
    }
    return OpenInBrowser(TItemText::GetLinkTarget(dll, file), offline, silent);
  }

  TAutoHintLine busy(QStringLiteral("Retrieving webpage ..."), false, false);
  QByteArray bytes;
  qint64 size = 0;
  const TServedSite::TRead read =
      MyTools::ReadStoredFile(*dll, file, TServedSite::MaxServedBytes, bytes, &size);
  auto site = std::make_shared<TServedSite>();
  // The page keeps its folder in the site path, so that a reference ../x.gif in a page of a/b/
  // leads to a/x.gif.
  const QString page = siteFolder + name;
  if (read == TServedSite::TRead::TooLarge) {
    site->AddBytes(page, TooLargePage(name, size), "text/html; charset=utf-8");
    return ShowSite(site, page, offline, silent, QString());
  }
  if (read != TServedSite::TRead::Read) return false;

  QString shown = page;
  if (extension == QLatin1String(".htm") || extension == QLatin1String(".html")) {
    site->AddBytes(page, bytes, TServedSite::MimeTypeOf(name));
    QStringList references;
    TPageReferences::CollectFromText(bytes, references);
    for (const QString &reference : references) {
      // What a reference names inside the document, wherever in its tree; nothing outside it.
      const QString path = TServedSite::ResolveReference(siteFolder, reference);
      // Listed under the name the page uses, but read from the path the engine stores it under.
      // The bytes are fetched only when the browser asks for them.
      if (!path.isEmpty())
        site->AddEngineFile(path, dll, FOutline->Document(), StoredEnginePath(path));
    }
  } else if (IsOneOf(extension, PictureExtensions)) {
    site->AddBytes(page, bytes, TServedSite::MimeTypeOf(name));
    shown = siteFolder + QLatin1String(AlbumPageName);
    site->AddBytes(shown, MakeAlbumPage(folder, file, name), "text/html; charset=utf-8");
  } else if (extension == QLatin1String(".eml")) {
    site->AddBytes(page, MessagePage(name, bytes), "text/html; charset=utf-8");
  } else {
    AddPlainOrRaw(*site, page, bytes);
  }
  return ShowSite(site, shown, offline, silent, fragment);
}

// Plain text is written as UTF-8 in both cases, so the character set named in the type holds.
// Other bytes go out as they are, with the type their extension gives.
void TWebPageComposer::AddPlainOrRaw(TServedSite &site, const QString &path,
                                     const QByteArray &bytes) {
  const bool wrap = !FOptions || FOptions->TextWebTemplate();
  if (IsOneOf(LowerExtension(path), PlainTextExtensions)) {
    if (wrap)
      site.AddBytes(path, WrapPlainText(bytes), "text/html; charset=utf-8");
    else
      site.AddBytes(path, DecodeEightBit(bytes).toUtf8(), "text/plain; charset=utf-8");
    return;
  }
  site.AddBytes(path, bytes, TServedSite::MimeTypeOf(path));
}

// Tries the extensions in their order, each in two passes over the entries: first the start page,
// then the others of that kind. So index.html comes before a.html, but a.html comes before
// index.htm. The first entry the engine returns a handle for sets name and ends the search; 0
// means that there is none or that Esc was pressed.
vsk_handle TWebPageComposer::ChoosePageFile(vsk_handle folder, const QString &itemPath,
                                            QString &name) {
  TFindEntries entries;
  const bool showRemoved = FOptions && FOptions->ShowRemovedEntries();
  if (FOutline->EnumFiles(itemPath, &entries, showRemoved) <= 0) return 0;
  // Eight is the length of WebFileExtensions and must change with it. Only the second pass of each
  // extension steps, so 5 files make 40 steps.
  MyTools::ShowProgress(int(entries.FileNames.size()) * 8, QStringLiteral("Selecting (Esc:Abort)"));
  const TVSK_DllWrapper *dll = FOutline->Engine();
  for (const char *extension : WebFileExtensions) {
    // A documentation set's start page comes first among the pages of its kind.
    const QString start = QLatin1String("index") + QLatin1String(extension);
    for (const bool startOnly : {true, false}) {
      for (const TFindEntries::TEntry &entry : entries.FileNames) {
        if (MyTools::EscPressed()) return 0;
        if (!startOnly) MyTools::StepProgress(1);
        if (!IsPlainFileName(entry.Text) || LowerExtension(entry.Text) != QLatin1String(extension))
          continue;
        if (startOnly && entry.Text.compare(start, Qt::CaseInsensitive) != 0) continue;
        const vsk_handle file =
            dll->vsk_folder_getfile(folder, entry.Text.toUtf8().constData(), 0);
        if (file != 0) {
          name = entry.Text;
          return file;
        }
      }
    }
  }
  return 0;
}

// Copies files that a page on the disk names from the item to the instance's temporary folder.
// itemPath must end in its separator, since the name is simply appended. Each copy that succeeds
// is handed to the outline with AddDocTempFile.
void TWebPageComposer::ExportPageReferences(const QString &itemPath, const QString &page) {
  const TVSK_DllWrapper *dll = FOutline->Engine();
  if (!dll || FOutline->Document() == 0) return;
  QStringList references;
  CollectPageReferences(page, references);
  const QString temp = MyTools::InstanceTempFolder();
  for (const QString &reference : references) {
    // Only a plain name lands beside the page: no folder, no "..", no address.
    if (!IsPlainFileName(reference)) continue;
    const QString copy = temp + reference;
    if (dll->vsk_export_file(FOutline->Document(), (itemPath + reference).toUtf8().constData(),
                             copy.toUtf8().constData()) >= 0)
      FOutline->AddDocTempFile(copy);
  }
}

// Sends a link target one of two ways: a web address straight to the pane, a disk path through
// ShowDiskFile, which reads the file itself and serves it as a site, so the pane is given no file
// address here.
bool TWebPageComposer::OpenInBrowser(const QString &path, bool offline, bool silent) {
  if (path.isEmpty()) return false;
  TAutoHintLine busy(QStringLiteral("Retrieving webpage ..."), false, false);
  const QString local = LocalPathOf(path);
  if (local.isEmpty()) {
    // A web address: the browser loads it as it is, if the options let it.
    TFrame_WebBrowser *pane = FHost ? FHost->BrowserPane() : nullptr;
    if (!pane) return false;
    if (!pane->Navigate(path, offline, silent)) return false;
    FHost->SetBrowserPaneVisible(true);
    FHost->SetTextPaneVisible(false);
    return true;
  }
  return ShowDiskFile(QDir::cleanPath(local), offline, silent, QString());
}

// The disk counterpart of ShowFile: the page sits at the root of the site, and its folder stands
// for that root. A picture gets no album page here; AddPlainOrRaw serves it as it is.
bool TWebPageComposer::ShowDiskFile(const QString &path, bool offline, bool silent,
                                    const QString &fragment) {
  auto site = std::make_shared<TServedSite>();
  const QFileInfo info(path);
  const QString name = info.fileName().isEmpty() ? QStringLiteral("page") : info.fileName();
  site->SetDiskFolder(info.absolutePath());
  QByteArray bytes;
  qint64 size = 0;
  // Only a regular file is shown, never a folder: the page gets its own bytes and the files its
  // markup names beside it, read by the program, and no folder to look into.
  const TServedSite::TRead read =
      info.isFile() ? TServedSite::ReadDiskFile(path, bytes, size) : TServedSite::TRead::Failed;
  if (read == TServedSite::TRead::TooLarge) {
    site->AddBytes(name, TooLargePage(name, size), "text/html; charset=utf-8");
    return ShowSite(site, name, offline, silent, QString());
  }
  if (read != TServedSite::TRead::Read) return ShowMissingPage(path, offline, silent);
  const QString extension = LowerExtension(name);
  if (extension == QLatin1String(".htm") || extension == QLatin1String(".html")) {
    site->AddBytes(name, bytes, TServedSite::MimeTypeOf(name));
    QStringList references;
    TPageReferences::CollectFromText(bytes, references);
    const QString folder = info.absolutePath();
    // The closing slash matters: without it /docs/site2/x would pass as lying in /docs/site.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    for (const QString &reference : references) {
      const QString relative = TServedSite::ResolveReference(QString(), reference);
      if (relative.isEmpty()) continue;
      // A link beside the page may not lead out of its folder.
      const QString target = QFileInfo(folder + QLatin1Char('/') + relative).canonicalFilePath();
      if (target.isEmpty() || !target.startsWith(canonicalFolder)) continue;
      // The resolved target is listed, not the link to it, so the path read later is the one
      // checked here.
      site->AddDiskFile(relative, target);
    }
  } else if (extension == QLatin1String(".eml")) {
    site->AddBytes(name, MessagePage(name, bytes), "text/html; charset=utf-8");
  } else {
    AddPlainOrRaw(*site, name, bytes);
  }
  return ShowSite(site, name, offline, silent, fragment);
}

// Every site goes through here, notice pages included. The site and path are recorded only once
// the pane has accepted them, so after a refusal FollowLink still judges links by the page
// accepted before.
bool TWebPageComposer::ShowSite(const std::shared_ptr<TServedSite> &site, const QString &path,
                                bool offline, bool silent, const QString &fragment) {
  TFrame_WebBrowser *pane = FHost ? FHost->BrowserPane() : nullptr;
  if (!pane) return false;
  // The follower holds this, so the composer must exist as long as the pane may call it.
  pane->SetLinkFollower([this](const QUrl &url) { FollowLink(url); });
  if (!pane->ShowSite(site, path, offline, silent, fragment)) return false;
  FShownSite = site;
  FShownPath = path;
  FHost->SetBrowserPaneVisible(true);
  FHost->SetTextPaneVisible(false);
  return true;
}

// Sorts a clicked link. An address outside gets a notice page, the notice's own link goes to the
// desktop's browser, and a link within the site is looked up on the disk or in the document,
// depending on where the site came from.
void TWebPageComposer::FollowLink(const QUrl &url) {
  TFrame_WebBrowser *pane = FHost ? FHost->BrowserPane() : nullptr;
  // A copy of the pointer, as the calls below can replace FShownSite while this site is still in
  // use.
  const std::shared_ptr<TServedSite> site = FShownSite;
  if (!pane || !site) return;
  const bool offline = pane->Offline();
  const bool silent = pane->Silent();
  if (url.scheme() != QLatin1String(WebContentScheme)) {
    ShowOutsideNotice(url, offline, silent);
    return;
  }
  // A page that is no longer shown has nothing to follow.
  if (url.host() != site->Host()) return;
  QString path = url.path(QUrl::FullyDecoded);
  if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  // Tested together with the outside address, so a document's own file of that name is still
  // followed like any other.
  if (path == QLatin1String(OpenOutsideName) && site->OutsideAddress().isValid()) {
    QDesktopServices::openUrl(site->OutsideAddress());
    return;
  }
  const QString resolved = TServedSite::ResolveReference(QString(), path);
  if (resolved.isEmpty()) return;
  if (!site->DiskFolder().isEmpty()) {
    // A file beside a page outside the document, never one a link there leads away to.
    const QString folder = QFileInfo(site->DiskFolder()).canonicalFilePath() + QLatin1Char('/');
    const QString target =
        QFileInfo(site->DiskFolder() + QLatin1Char('/') + resolved).canonicalFilePath();
    if (target.isEmpty() || !target.startsWith(folder))
      ShowMissingPage(resolved, offline, silent);
    else
      ShowDiskFile(target, offline, silent, url.fragment());
    return;
  }
  // A file of the document: its item is selected as a visit, and the file shown there.
  const qsizetype slash = resolved.lastIndexOf(QLatin1Char('/'));
  const QString folder = resolved.left(slash + 1);
  const QString itemPath = ItemPathOf(folder);
  const QString stored = StoredEnginePath(resolved);
  // stored begins with itemPath, since ItemPathOf makes both from the same folder, so what remains
  // is the stored name.
  const QString name = stored.mid(itemPath.size());
  const TVSK_DllWrapper *dll = FOutline->Engine();
  // Asked before the item is selected, so a dead link changes no selection and only brings up the
  // missing page.
  if (!dll || dll->vsk_get_file(FOutline->Document(), stored.toUtf8().constData(), 0) == 0) {
    ShowMissingPage(resolved, offline, silent);
    return;
  }
  if (!folder.isEmpty()) FHost->GotoItemPath(itemPath);
  // Selecting the item may already have brought this file up, and a link to the page in view needs
  // no second load. With a fragment the file is loaded again, to reach the place it names.
  if (FShownSite && FShownPath.compare(folder + name, Qt::CaseInsensitive) == 0 &&
      url.fragment().isEmpty())
    return;
  ShowItemFile(itemPath, name, url.fragment());
}

bool TWebPageComposer::ShowMissingPage(const QString &named, bool offline, bool silent) {
  auto site = std::make_shared<TServedSite>();
  QString link = QString::fromUtf8(HtmlEscaped(named.toUtf8()));
  // Done after the escaping, which would otherwise turn the & of &nbsp; into &amp;.
  link.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
  QString html = MissingFileTemplate();
  html.replace(QLatin1String("%FILELINK%"), link);
  site->AddBytes(QStringLiteral("missing.html"), html.toUtf8(), "text/html; charset=utf-8");
  return ShowSite(site, QStringLiteral("missing.html"), offline, silent, QString());
}

void TWebPageComposer::ShowOutsideNotice(const QUrl &address, bool offline, bool silent) {
  auto site = std::make_shared<TServedSite>();
  site->SetOutsideAddress(address);
  const QString shown = QString::fromUtf8(HtmlEscaped(address.toDisplayString().toUtf8()));
  const QString reason =
      offline ? QStringLiteral("Pages of documents stay offline (View &gt; Options, "
                               "\"Browse offline\"), so this address is not opened here:")
              : QStringLiteral("This address is not opened in the viewer:");
  // One arg call with several texts replaces them in a single pass, so a %3 inside the address is
  // left as it is.
  const QString html =
      QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><font face='Verdana' "
                     "size='2'>%1<br><b>%2</b><p><a href=\"%3\">Open it in the desktop's web "
                     "browser</a><p>Press the 'Text' tool button to return ...</font></body>"
                     "</html>")
          .arg(reason, shown, QLatin1String(OpenOutsideName));
  site->AddBytes(QStringLiteral("outside.html"), html.toUtf8(), "text/html; charset=utf-8");
  ShowSite(site, QStringLiteral("outside.html"), offline, silent, QString());
}

QByteArray TWebPageComposer::WrapPlainText(const QByteArray &bytes) {
  // Escaped before the line breaks go in, so that the break tags themselves are not escaped.
  const QByteArray escaped = HtmlEscaped(DecodeEightBit(bytes).toUtf8());
  // Every line end (CR LF, LF or CR) becomes a line break.
  QByteArray text;
  text.reserve(escaped.size() + escaped.size() / 16);
  for (qsizetype i = 0; i < escaped.size(); ++i) {
    const char c = escaped.at(i);
    if (c == '\r' || c == '\n') {
      // CR LF counts as one line end: CR, LF, CR gives two breaks, not three.
      if (c == '\r' && i + 1 < escaped.size() && escaped.at(i + 1) == '\n') ++i;
      text += "<BR>\n";
    } else {
      text += c;
    }
  }
  QByteArray html = PlainTextTemplate().toUtf8();
  // The text goes in last, and replace does not look again at what it has inserted, so a
  // %PLAINTEXT% in the text itself stays.
  html.replace("%PLAINTEXT%", text);
  return html;
}

// An HTML part is preferred and served without the header lines. A plain part gets From, To, Date
// and Subject above it, leaving out empty ones. With neither, a page says so. PartText has already
// decoded the text, so the result is UTF-8 whatever character set the message used.
QByteArray TWebPageComposer::MessagePage(const QString &name, const QByteArray &message) {
  const TMessagePart top = SplitMessage(message);
  QString text;
  if (FindMessagePart(top, "text/html", text, 0)) return text.toUtf8();
  auto escaped = [](const QString &value) { return Utf8Text(HtmlEscaped(value.toUtf8())); };
  if (FindMessagePart(top, "text/plain", text, 0)) {
    QString head;
    const char *const shownHeaders[][2] = {
        {"from", "From"}, {"to", "To"}, {"date", "Date"}, {"subject", "Subject"}};
    for (const auto &header : shownHeaders) {
      const QByteArray value = top.Headers.value(header[0]);
      if (!value.isEmpty())
        head += QStringLiteral("<b>%1:</b> %2<br>")
                    .arg(QLatin1String(header[1]), escaped(QString::fromUtf8(value)));
    }
    const QByteArray page = WrapPlainText(text.toUtf8());
    return QByteArray("<div style=\"font-family: Verdana, sans-serif; font-size: small\">") +
           head.toUtf8() + "</div><hr>" + page;
  }
  return QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><font face='Verdana' "
                        "size='2'><b>%1</b> is an e-mail message without a text the viewer can "
                        "show.<p>To read it, open it with \"Open with the default program\" in the "
                        "attachment pane.</font></body></html>")
      .arg(escaped(name))
      .toUtf8();
}

// A size of 73400320 is shown as 70 MB. When the size is not known the limit stands in for it,
// giving more than 64 MB.
QByteArray TWebPageComposer::TooLargePage(const QString &name, qint64 size) {
  const QString megabytes =
      size > 0 ? QLocale().toString(double(size) / (1024 * 1024), 'f', 0) + QStringLiteral(" MB")
               : QStringLiteral("more than %1 MB").arg(TServedSite::MaxServedBytes / (1024 * 1024));
  const QString text =
      QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><font face='Verdana' "
                     "size='2'>The file <b>%1</b> (%2) is too large to show here.<p>To look at "
                     "it, save it with \"Export to ...\" in the attachment pane.</font></body>"
                     "</html>")
          .arg(Utf8Text(HtmlEscaped(name.toUtf8())), megabytes);
  return text.toUtf8();
}

// The folder's hint is the title, or the file name when that hint is empty. The file's own hint is
// the caption: the hint Sunset gives Sunset, two spaces and the date in brackets.
QByteArray TWebPageComposer::MakeAlbumPage(vsk_handle folder, vsk_handle file,
                                           const QString &fileName) {
  const TVSK_DllWrapper *dll = FOutline->Engine();
  QString title = QString::fromUtf8(dll->vsk_entry_gethint(folder));
  QString hint = QString::fromUtf8(dll->vsk_entry_gethint(file));
  QString date;
  vsk_time time{};
  if (dll->vsk_entry_gettime(&time, file, VSK_TIME_MODIFIED) > 0) {
    const QDate day(time.year, time.month, time.day);
    if (day.isValid()) date = QLocale().toString(day, QLocale::ShortFormat);
  }
  if (!hint.isEmpty()) hint += QLatin1String("  ");
  hint += QLatin1Char('[') + date + QLatin1Char(']');
  if (title.isEmpty()) title = fileName;

  auto escaped = [](const QString &text) { return QString::fromUtf8(HtmlEscaped(text.toUtf8())); };
  QString html = AlbumTemplate();
  // The picture is named by its address beside the album page, which stays valid whatever its
  // name holds.
  html.replace(QLatin1String("%PICTUREFILEPATH%"),
               escaped(QString::fromUtf8(QUrl::toPercentEncoding(fileName))));
  // The name for people to read is only escaped, while the address above is percent-encoded first:
  // my pic.jpg is my%20pic.jpg in src, which Serve decodes again.
  html.replace(QLatin1String("%PICTUREFILENAME%"), escaped(fileName));
  html.replace(QLatin1String("%PICTURETITLE%"), escaped(title));
  html.replace(QLatin1String("%PICTUREHINT%"), escaped(hint));
  return html.toUtf8();
}

// ---- references ----

int TWebPageComposer::CollectPageReferences(const QString &path, QStringList &list) {
  return TPageReferences::CollectPageReferences(path, list);
}

int TWebPageComposer::ScanAttributeValues(const QByteArray &text, const QByteArray &name,
                                          QStringList &list) {
  return TPageReferences::ScanAttributeValues(text, name, list);
}
