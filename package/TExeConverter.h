#pragma once

#include <QString>
#include <QStringList>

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
  static bool MakeSelfViewer(const QString &viewerPath, const QString &enginePath,
                             const QString &documentPath, const QString &destinationPath);

  // The dialog's filter as its pieces join, and as the name filters the dialog shows.
  static QString DialogFilter();
  static QStringList DialogNameFilters();

  // What the dialog offers again in this run.
  const QString &LastFile() const { return FLastFile; }
  int LastFilterIndex() const { return FLastFilterIndex; }

 private:
  // The viewer to pack: programPath, or its viewer piece extracted into a temporary file named
  // in extracted (empty when none was needed). Empty when extraction failed (reported).
  static QString BareViewer(const QString &programPath, QString &extracted);

  QWidget *FOwner;
  QString FLastFile;
  int FLastFilterIndex = 1;
};
