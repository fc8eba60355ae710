#include "TWebPageComposer.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QUrl>

#include "HintLine.h"
#include "IWebPageHost.h"
#include "TFindEntries.h"
#include "TFrame_WebBrowser.h"
#include "TItemText.h"
#include "TOutline.h"
#include "TPageReferences.h"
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
  if (path.startsWith(QLatin1Char('/')) || colon == 1) return path;
  return QString();
}

}  // namespace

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
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (const QChar c : name) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':') ||
        c == QChar(0))
      return false;
  }
  return true;
}

bool TWebPageComposer::ComposeWebPage(const QString &itemPath) {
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

  QString page;
  if (TItemText::IsLinkedFile(dll, file)) {
    // The outside file is shown where it lies.
    page = TItemText::GetLinkTarget(dll, file);
  } else {
    const QString temp = MyTools::InstanceTempFolder();
    if (temp.isEmpty()) return false;
    page = temp + name;
    FOutline->AddDocTempFile(page);
    if (dll->vsk_file_exportto(file, page.toUtf8().constData()) < 0) return false;
    const QString extension = LowerExtension(name);
    if (extension == QLatin1String(".htm") || extension == QLatin1String(".html"))
      ExportPageReferences(itemPath, page);
    page = MakeAlbumPage(folder, file, page);
  }
  const bool offline = FOptions ? FOptions->BrowseOffline() : true;
  const bool silent = FOptions ? FOptions->BrowseSilent() : true;
  return OpenInBrowser(page, offline, silent);
}

vsk_handle TWebPageComposer::ChoosePageFile(vsk_handle folder, const QString &itemPath,
                                            QString &name) {
  TFindEntries entries;
  const bool showRemoved = FOptions && FOptions->ShowRemovedEntries();
  if (FOutline->EnumFiles(itemPath, &entries, showRemoved) <= 0) return 0;
  MyTools::ShowProgress(int(entries.FileNames.size()) * 8, QStringLiteral("Selecting (Esc:Abort)"));
  const TVSK_DllWrapper *dll = FOutline->Engine();
  for (const char *extension : WebFileExtensions) {
    for (const TFindEntries::TEntry &entry : entries.FileNames) {
      if (MyTools::EscPressed()) return 0;
      MyTools::StepProgress(1);
      if (!IsPlainFileName(entry.Text) || LowerExtension(entry.Text) != QLatin1String(extension))
        continue;
      const vsk_handle file = dll->vsk_folder_getfile(folder, entry.Text.toUtf8().constData(), 0);
      if (file != 0) {
        name = entry.Text;
        return file;
      }
    }
  }
  return 0;
}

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

bool TWebPageComposer::OpenInBrowser(const QString &path, bool offline, bool silent) {
  if (path.isEmpty()) return false;
  TAutoHintLine busy(QStringLiteral("Retrieving webpage ..."), false, false);
  QString address = path;
  const QString local = LocalPathOf(path);
  if (!local.isEmpty() && !QFileInfo::exists(local)) {
    QString link = QString::fromUtf8(HtmlEscaped(local.toUtf8()));
    link.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    QString html = MissingFileTemplate();
    html.replace(QLatin1String("%FILELINK%"), link);
    address = WriteTempPage(html.toUtf8());
    if (address.isEmpty()) return false;
  }
  address = WrapPlainText(address);
  TFrame_WebBrowser *pane = FHost ? FHost->BrowserPane() : nullptr;
  if (!pane) return false;
  pane->NavigateBlank();
  if (!pane->Navigate(address, offline, silent)) return false;
  FHost->SetBrowserPaneVisible(true);
  FHost->SetTextPaneVisible(false);
  return true;
}

QString TWebPageComposer::WriteTempPage(const QByteArray &html) {
  TTempFile temp;
  const QString reserved = temp.GetTempName();
  if (reserved.isEmpty()) return QString();
  FOutline->AddDocTempFile(reserved);
  // The browser takes a page's type from its extension, so the page is the reserved unique
  // name with ".html" added, made new like the reserved one.
  const QString name = reserved + QLatin1String(".html");
  QFile file(name);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return QString();
  FOutline->AddDocTempFile(name);
  if (file.write(html) != html.size()) return QString();
  return name;
}

QString TWebPageComposer::WrapPlainText(const QString &path) {
  if (FOptions && !FOptions->TextWebTemplate()) return path;
  // Web addresses are shown as they are; only local files are read.
  const QString local = LocalPathOf(path);
  if (local.isEmpty() || !IsOneOf(LowerExtension(local), PlainTextExtensions)) return path;
  QFile source(local);
  if (!source.open(QIODevice::ReadOnly)) return path;
  const QByteArray escaped = HtmlEscaped(source.readAll());
  // Every line end (CR LF, LF or CR) becomes a line break.
  QByteArray text;
  text.reserve(escaped.size() + escaped.size() / 16);
  for (qsizetype i = 0; i < escaped.size(); ++i) {
    const char c = escaped.at(i);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < escaped.size() && escaped.at(i + 1) == '\n') ++i;
      text += "<BR>\n";
    } else {
      text += c;
    }
  }
  QByteArray html = PlainTextTemplate().toUtf8();
  html.replace("%PLAINTEXT%", text);
  const QString page = WriteTempPage(html);
  return page.isEmpty() ? path : page;
}

QString TWebPageComposer::MakeAlbumPage(const QString &itemPath, const QString &path) {
  const TVSK_DllWrapper *dll = FOutline->Engine();
  if (!dll || FOutline->Document() == 0) return path;
  const vsk_handle folder =
      dll->vsk_get_folder(FOutline->Document(), itemPath.toUtf8().constData(), 0);
  if (folder == 0) return path;
  const vsk_handle file =
      dll->vsk_folder_getfile(folder, QFileInfo(path).fileName().toUtf8().constData(), 0);
  return MakeAlbumPage(folder, file, path);
}

QString TWebPageComposer::MakeAlbumPage(vsk_handle folder, vsk_handle file, const QString &path) {
  const TVSK_DllWrapper *dll = FOutline->Engine();
  if (!dll || folder == 0 || file == 0 || !IsOneOf(LowerExtension(path), PictureExtensions))
    return path;
  QString title = QString::fromUtf8(dll->vsk_entry_gethint(folder));
  QString hint = QString::fromUtf8(dll->vsk_entry_gethint(file));
  const QString fileName = QFileInfo(path).fileName();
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
  // The picture is named by its file address, which stays valid whatever its name holds.
  html.replace(QLatin1String("%PICTUREFILEPATH%"),
               escaped(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)));
  html.replace(QLatin1String("%PICTUREFILENAME%"), escaped(fileName));
  html.replace(QLatin1String("%PICTURETITLE%"), escaped(title));
  html.replace(QLatin1String("%PICTUREHINT%"), escaped(hint));

  const QString temp = MyTools::InstanceTempFolder();
  if (temp.isEmpty()) return path;
  const QString album = temp + QLatin1String(AlbumPageName);
  FOutline->AddDocTempFile(album);
  QSaveFile out(album);
  const QByteArray bytes = html.toUtf8();
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    return path;
  return album;
}

// ---- references ----

int TWebPageComposer::CollectPageReferences(const QString &path, QStringList &list) {
  return TPageReferences::CollectPageReferences(path, list);
}

int TWebPageComposer::ScanAttributeValues(const QByteArray &text, const QByteArray &name,
                                          QStringList &list) {
  return TPageReferences::ScanAttributeValues(text, name, list);
}
