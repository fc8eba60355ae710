#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "TAutoRemoveFile.h"

class QWidget;

// Turns documents into self-viewing executables beside them: interactively from the menu, or
// for one document named on the command line. The viewer and engine put into a package are the
// ones the running viewer uses; a viewer that is itself a package contributes only its bare
// viewer piece, so packages never nest.
class TExeConverter {
 public:
  // owner: the window the dialog and the boxes belong to; not owned.
  explicit TExeConverter(QWidget *owner) : FOwner(owner) {}

  // The interactive conversion: the open dialog (several files), one package per chosen file,
  // a question after each success and after each failure.
  void Menu_MakeExecutableClick(const QString &programPath, const QString &enginePath);
  // The command-line conversion of documentPath; shows a message only on failure. True when the
  // package was written.
  bool ConvertFromCommandLine(const QString &programPath, const QString &enginePath,
                              const QString &documentPath);

  // Checks the inputs, asks before replacing an existing destination, writes the package and
  // reports its own failures. True only when the package was written completely.
  // webModulePath: the web module to pack; empty for the one beside the viewer or the engine.
  static bool MakeSelfViewer(const QString &viewerPath, const QString &enginePath,
                             const QString &documentPath, const QString &destinationPath,
                             const QString &webModulePath = QString());

  // The dialog's filter as its pieces join, and as the name filters the dialog shows.
  static QString DialogFilter();
  static QStringList DialogNameFilters();

  // What the dialog offers again in this run.
  const QString &LastFile() const { return FLastFile; }
  int LastFilterIndex() const { return FLastFilterIndex; }

 private:
  // The viewer and web module to pack: programPath and the module beside it, or, when
  // programPath is a package, its viewer piece and its module piece extracted into temporary
  // files that live as long as this.
  struct TBareViewer {
    QString viewer;  // empty when extraction failed (reported)
    QString webModule;
    std::vector<std::unique_ptr<TAutoRemoveFile>> extracted;
  };
  static void BareViewer(const QString &programPath, TBareViewer &bare);

  QWidget *FOwner;
  QString FLastFile;
  int FLastFilterIndex = 1;
};
