#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "vsk/vsk.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TRxRichEdit;
class TVSK_DllWrapper;
struct __TSelfViewerInfo;

// What the About box reports of the open document and the engine: a snapshot taken by the
// main window when the box opens.
struct TAboutFacts {
  QString DocumentPath;  // empty when no document is open
  const __TSelfViewerInfo *Package = nullptr;
  const TVSK_DllWrapper *Engine = nullptr;
  vsk_handle Document = 0;
  int OutlineItems = 0;
  int ItemLinks = 0;
  QString CurrentNode;
  int NodeIcons = 0;
  QString TextDefFont;  // the option's font description, empty when unset
};

// The About box: the program, the open document's statistics (and its package), the read-me
// and the licence.
class TDlgBox_About : public QDialog {
  Q_OBJECT
 public:
  // open: how an address the user clicks is opened (the desktop's handler).
  TDlgBox_About(QWidget *owner, const TAboutFacts &facts,
                std::function<void(const QString &)> open);
  ~TDlgBox_About() override;

  // The rows of the "Database" page; false, and the list left empty, without an open document
  // or an engine.
  static bool FillDatabaseStatistics(QTreeWidget *list, const TAboutFacts &facts);
  // "Arbora Viewer 1.0b-5".
  static QString AppTitle();
  static QString ReadmeText();
  static QString LicenseText();

  // The page shown when the box opened last in this run.
  static int RememberedPage();

  void RxRichEdit1URLClick(const QString &link);

  QPushButton *CancelBtn = nullptr;
  QTabWidget *PageControl1 = nullptr;
  QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet4 = nullptr;
  QLabel *Label_AppTitle = nullptr, *Label_Copyright = nullptr, *Label_URL = nullptr,
         *Label_Contact = nullptr, *Label1 = nullptr;
  QTreeWidget *ListView1 = nullptr;
  TRxRichEdit *RxRichEdit1 = nullptr;
  TRxRichEdit *RxRichEdit2 = nullptr;

 private:
  void FormDestroy();
  void ApplyTextFont(TRxRichEdit *edit, const QString &fontDescription, const QString &text);

  std::function<void(const QString &)> FOpen;
};
