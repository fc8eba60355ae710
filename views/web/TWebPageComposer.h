#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "vsk/vsk.h"

class IWebPageHost;
class TOutline;
class __TViewerOptions;

// Shows an item without a note as a web page: picks the item's page file, copies it (and the
// files an HTML page names beside it) into the private temporary folder, turns a picture into
// an album page and a plain-text file into HTML, and hands the result to the browser pane.
// Every file it writes belongs to the open document's temporary files, which each new page
// empties first.
class TWebPageComposer {
 public:
  // The maker's name, web site and support address that the pages name.
  static constexpr const char *MakerName = "Holmvik";
  static constexpr const char *MakerWebSite = "https://arbora.holmvik.example/";
  static constexpr const char *MakerSupportAddress = "support@holmvik.example";
  static constexpr const char *AlbumPageName = "albumpage.html";

  // None of the pointers is owned; all outlive the composer.
  TWebPageComposer(TOutline *outline, __TViewerOptions *options, IWebPageHost *host);
  TWebPageComposer(const TWebPageComposer &) = delete;
  TWebPageComposer &operator=(const TWebPageComposer &) = delete;

  // True when a page of the item at itemPath was handed to the browser pane.
  bool ComposeWebPage(const QString &itemPath);
  // Shows path (a local path, a file: address or a web address) in the browser pane, which then
  // replaces the text pane: a local file that does not exist gives the missing-file page, a
  // plain-text file its wrapped page. False when the pane could not start loading it.
  bool OpenInBrowser(const QString &path, bool offline, bool silent);
  // The wrapped page of a local plain-text file, or path unchanged.
  QString WrapPlainText(const QString &path);
  // The album page of a picture file, or path unchanged.
  QString MakeAlbumPage(vsk_handle folder, vsk_handle file, const QString &path);
  // The same for path, a copy of the file of that name in the item at itemPath.
  QString MakeAlbumPage(const QString &itemPath, const QString &path);
  // Copies the files the HTML page at page (a copy of a file of the item at itemPath) names
  // beside it, as far as they are plain names of the item's files.
  void ExportPageReferences(const QString &itemPath, const QString &page);

  // Appends the distinct values of the "background", "src" and "href" attributes of the HTML
  // file at path to list; returns the list's count.
  static int CollectPageReferences(const QString &path, QStringList &list);
  // Appends the distinct values of the attribute name found in text; returns the list's count.
  static int ScanAttributeValues(const QByteArray &text, const QByteArray &name, QStringList &list);
  // Whether a stored name may become a file name in a disk folder.
  static bool IsPlainFileName(const QString &name);

  // The pages' templates with their placeholders.
  static QString PlainTextTemplate();
  static QString AlbumTemplate();
  static QString MissingFileTemplate();

 private:
  // The page file of the item, or 0; name receives its stored name. Esc abandons the choice.
  vsk_handle ChoosePageFile(vsk_handle folder, const QString &itemPath, QString &name);
  // Writes html to a new unique temporary page (".TMP.html"); empty when it cannot.
  QString WriteTempPage(const QByteArray &html);

  TOutline *FOutline;
  __TViewerOptions *FOptions;
  IWebPageHost *FHost;
};
