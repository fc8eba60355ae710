#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

#include "TRenamedFiles.h"
#include "vsk/vsk.h"

class IWebPageHost;
class TOutline;
class TServedSite;
class __TViewerOptions;

// Shows an item without a note as a web page: picks the item's page file and serves it to the
// browser pane from memory, with the files an HTML page names below the item, a picture in an
// album page and a plain-text file as HTML. A page file outside the document (a linked entry,
// a local address) is read by the program the same way: its own bytes and the files its markup
// names beside it. Nothing is written to disk for the browser, and each page reads only what
// was listed for it (TServedSite).
class TWebPageComposer {
 public:
  // The maker's name, web site and support address that the pages name.
  static constexpr const char *MakerName = "Holmvik";
  static constexpr const char *MakerWebSite = "https://arbora.holmvik.example/";
  static constexpr const char *MakerSupportAddress = "support@holmvik.example";
  static constexpr const char *AlbumPageName = "albumpage.html";
  // The link of the outside-address notice that opens the address in the desktop's browser.
  static constexpr const char *OpenOutsideName = "open-in-the-desktop-browser";

  // None of the pointers is owned; all outlive the composer.
  TWebPageComposer(TOutline *outline, __TViewerOptions *options, IWebPageHost *host);
  TWebPageComposer(const TWebPageComposer &) = delete;
  TWebPageComposer &operator=(const TWebPageComposer &) = delete;

  // True when a page of the item at itemPath was handed to the browser pane.
  bool ComposeWebPage(const QString &itemPath);
  // The same for the item's file name, whatever its extension (an attachment shown in the
  // browser, a link followed), with the options' offline and silent settings, scrolled to the
  // anchor fragment when given.
  bool ShowItemFile(const QString &itemPath, const QString &name,
                    const QString &fragment = QString());
  // A link the user followed in a shown page: another file of the document (its item is
  // selected as a visit, then the file shown there, at its anchor), a file beside a page from
  // outside the document, or an address outside, which a page offline does not load (a notice
  // says so and offers the desktop's browser).
  void FollowLink(const QUrl &url);
  // The path below the served site's root that mirrors the item at itemPath ("A/B/" for
  // "\Organizer\data\A\B\"), and back.
  static QString SiteFolderOf(const QString &itemPath);
  static QString ItemPathOf(const QString &siteFolder);
  // The page shown for an e-mail message (.eml): its HTML part, else its plain text part as
  // text, else a note of what the file is.
  static QByteArray MessagePage(const QString &name, const QByteArray &message);
  // Shows path (a local path, a file: address or a web address) in the browser pane, which then
  // replaces the text pane: a local file that does not exist (or is no regular file) gives the
  // missing-file page, a plain-text file its wrapped page. False when the pane could not start
  // loading it.
  bool OpenInBrowser(const QString &path, bool offline, bool silent);
  // The plain-text page of a text file's bytes (8-bit text: UTF-8 where it is valid UTF-8,
  // Windows-1252 elsewhere), in UTF-8.
  static QByteArray WrapPlainText(const QByteArray &bytes);
  // The album page of the picture file (of the item folder) named fileName, which it shows
  // from beside it.
  QByteArray MakeAlbumPage(vsk_handle folder, vsk_handle file, const QString &fileName);
  // The page shown for a file larger than the browser is given.
  static QByteArray TooLargePage(const QString &name, qint64 size);
  // Copies the files the HTML page at page (a copy of a file of the item at itemPath) names
  // beside it, as far as they are plain names of the item's files (for the desktop's programs,
  // which read pages from disk).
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
  bool ShowFile(const QString &itemPath, vsk_handle folder, vsk_handle file, const QString &name,
                bool offline, bool silent, const QString &fragment);
  bool ShowDiskFile(const QString &path, bool offline, bool silent, const QString &fragment);
  bool ShowMissingPage(const QString &named, bool offline, bool silent);
  // The engine path of the file at sitePath, under the name the document stores it by (a file
  // renamed when the document was built is still reached by its original name).
  QString StoredEnginePath(const QString &sitePath);
  void ShowOutsideNotice(const QUrl &address, bool offline, bool silent);
  // A plain-text file as its page (or as text when the template is off), anything else as it is.
  void AddPlainOrRaw(TServedSite &site, const QString &name, const QByteArray &bytes);
  bool ShowSite(const std::shared_ptr<TServedSite> &site, const QString &path, bool offline,
                bool silent, const QString &fragment);

  TOutline *FOutline;
  __TViewerOptions *FOptions;
  IWebPageHost *FHost;
  // The site shown last and the path of its page.
  std::shared_ptr<TServedSite> FShownSite;
  QString FShownPath;
  // The renamed entries of the document FRenamedDocument (at FRenamedDocumentPath).
  TRenamedFiles FRenamed;
  vsk_handle FRenamedDocument = 0;
  QString FRenamedDocumentPath;
};
