/*
 * Turns documents into self-viewing executables by joining a viewer, the engine, the document and,
 * where there is one, a web module. Both commands, the menu one with its file dialog and the
 * command-line one, first call BareViewer() to get a viewer without a package, then check viewer
 * and engine, and then run MakeSelfViewer() per document. The writing itself is left to
 * TPackageWriter. Extracted pieces belong to a TBareViewer local to the command, which has to
 * outlive the conversions that read them.
 */
#include "TExeConverter.h"

#include <QFileDialog>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <optional>

#include "EMyLocaleException.h"
#include "HintLine.h"
#include "MsgBox.h"
#include "ShellTools.h"
#include "TAutoRemoveFile.h"
#include "TPackageWriter.h"
#include "TTempFile.h"
#include "TextUtils.h"
#include "__TSelfViewerInfo.h"

namespace {

const char *const NoViewer = "Can't find a valid Arbora Viewer!";
const char *const NoEngine = "Can't find a valid VSK engine(vsk.dll)!";
const char *const Busy = "Converting ...";
const char *const ProgressCaption = "Converting (Esc:Abort)";

// False for an empty path and for a directory, so callers need no separate test for either.
bool FileExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

}  // namespace

// The pieces join into two pairs of description and pattern divided by "|", with the patterns
// "*.olv" and "*.*".
QString TExeConverter::DialogFilter() {
  const char *const pieces[] = {"Arbora Databases(", "*.olv", ")|", "*.olv", "|Any file(*.*)|*.*"};
  QString filter;
  for (const char *piece : pieces) filter += QLatin1String(piece);
  return filter;
}

// "description|patterns|..." as the dialog takes it. Each description already ends in its
// patterns ("Any file(*.*)"); the dialog reads them from those parentheses once they are
// separated by blanks, so they are not added a second time.
QStringList TExeConverter::DialogNameFilters() {
  return MyTools::DialogNameFilters(DialogFilter());
}

// Returns true only when the package was written; every other way out has shown a message or had
// the overwrite question declined. webModulePath is not checked with the other inputs because it
// is empty when the viewer brought no web module.
bool TExeConverter::MakeSelfViewer(const QString &viewerPath, const QString &enginePath,
                                   const QString &documentPath, const QString &destinationPath,
                                   const QString &webModulePath) {
  // Stops at the first missing input and names it; an empty path shows up as empty quotes in the
  // message.
  for (const QString &input : {viewerPath, enginePath, documentPath}) {
    if (!FileExists(input)) {
      MyTools::MsgBox(QStringLiteral("File missing: '") + input + QStringLiteral("'."));
      return false;
    }
  }
  // Only Yes goes on. No and Cancel both return false, which the callers handle like any failed
  // conversion.
  if (QFileInfo::exists(destinationPath) &&
      MyTools::MsgBox(QStringLiteral("File exists '") + destinationPath +
                          QStringLiteral("' ! Overwrite it?"),
                      MyTools::MsgBoxIconQuestion | MyTools::MsgBoxYesNoCancel) != MyTools::ButtonYes)
    return false;
  __TSelfViewerInfo info;
  // Failures arrive in two ways: a failed step comes back as a value, while a file that can't be
  // opened or created throws. An empty optional means success.
  std::optional<TPackageWriter::TFailure> failure;
  try {
    failure = TPackageWriter::WritePackageFile(viewerPath, enginePath, documentPath,
                                               destinationPath, info, webModulePath);
  } catch (const EMyLocaleException &e) {
    // A file that cannot be opened or created is one failed conversion, not the end of all.
    MyTools::MsgBox(e.Message() + QStringLiteral("\n") + e.Parameters());
    return false;
  }
  if (failure) {
    MyTools::MsgBox(TPackageWriter::StepMessage(failure->Step));
    return false;
  }
  return true;
}

// Leaves bare.viewer set to a usable path, or empty after a failure that has already been
// reported. A program without package information is itself the bare viewer and is used in place;
// otherwise its pieces are copied out to temporary files.
void TExeConverter::BareViewer(const QString &programPath, TBareViewer &bare) {
  __TSelfViewerInfo info;
  if (!ReadPackageInfo(programPath, info)) {
    bare.viewer = programPath;
    return;
  }
  try {
    const auto extract = [&](const __TSelfViewerSection &piece) {
      const QString path = TTempFile().GetTempName();
      if (path.isEmpty()) throw 1;
      // The path is handed to its remover before anything is extracted into it, so a half-written
      // file is also removed if ExtractPiece() throws.
      bare.extracted.push_back(std::make_unique<TAutoRemoveFile>(path, true));
      TPackageWriter::ExtractPiece(programPath, piece, path);
      return path;
    };
    bare.viewer = extract(info.Viewer);
    if (info.HasWebModule()) bare.webModule = extract(info.WebModule);
  } catch (...) {
    MyTools::MsgBox(QStringLiteral("Can't extract olv viewer executable!"));
    // Clearing the viewer makes extraction all or nothing: if the viewer came out but the web
    // module failed, callers still see an empty path and stop.
    bare.viewer.clear();
  }
}

void TExeConverter::Menu_MakeExecutableClick(const QString &programPath,
                                             const QString &enginePath) {
  // The extracted pieces go when the command ends, however it ends.
  TBareViewer bare;
  BareViewer(programPath, bare);
  const QString &viewerPath = bare.viewer;
  // BareViewer() has already shown its message, so the command ends quietly.
  if (viewerPath.isEmpty()) return;
  if (!FileExists(viewerPath)) {
    MyTools::MsgBox(QLatin1String(NoViewer));
    return;
  }
  // MakeSelfViewer() checks the engine again for each file, but testing here ends the command
  // before the user picks any documents.
  if (!FileExists(enginePath)) {
    MyTools::MsgBox(QLatin1String(NoEngine));
    return;
  }

  QFileDialog dialog(FOwner, QStringLiteral("Convert database into EXE"));
  // Set before the other properties, since Qt expects this option to be decided before the dialog
  // is configured.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setDefaultSuffix(QStringLiteral("olv"));
  const QStringList filters = DialogNameFilters();
  dialog.setNameFilters(filters);
  // FLastFilterIndex counts from 1: a value of 2 selects filters[1]. An index outside the list
  // falls back to the first filter.
  dialog.selectNameFilter(filters.value(FLastFilterIndex - 1, filters.first()));
  if (!FLastFile.isEmpty()) {
    const QFileInfo last(FLastFile);
    dialog.setDirectory(last.absolutePath());
    dialog.selectFile(last.fileName());
  }
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return;
  // Only the first chosen file is remembered; it sets the folder and preselected name the next
  // time the dialog opens.
  FLastFile = files.first();
  // If the selected filter isn't in the list, indexOf() gives -1 and the sum 0, which max() raises
  // to 1 to keep the index one-based.
  FLastFilterIndex = std::max<int>(1, filters.indexOf(dialog.selectedNameFilter()) + 1);

  TAutoHintLine hint(QLatin1String(Busy), true, false);
  MyTools::ShowProgress(static_cast<int>(files.size()), QLatin1String(ProgressCaption));
  for (const QString &file : files) {
    MyTools::StepProgress(1);
    const QString destination = TPackageWriter::DestinationOf(file);
    if (MakeSelfViewer(viewerPath, enginePath, file, destination, bare.webModule)) {
      // Yes runs the new program and goes on with the next file, No just goes on, and Cancel ends
      // the loop, leaving the remaining files unconverted.
      const int answer = MyTools::MsgBox(
          QStringLiteral("The self-viewing executable '") + destination +
              QStringLiteral("' generated successfully. ") + TPackageWriter::ReceivingMachineNote() +
              QStringLiteral(" Would you like to run and test it?"),
          MyTools::MsgBoxIconQuestion | MyTools::MsgBoxYesNoCancel);
      if (answer == MyTools::ButtonYes) MyTools::RunProgram(destination, QString(), QStringLiteral("open"));
      if (answer == MyTools::ButtonCancel) break;
    } else {
      const int answer = MyTools::MsgBox(
          QStringLiteral("Fails to convert '") + file +
              QStringLiteral("'.  Do you want to continue next?"),
          MyTools::MsgBoxIconError | MyTools::MsgBoxYesNoCancel);
      if (answer == MyTools::ButtonCancel) break;
    }
  }
}

// Converts one document without a file dialog and returns whether it was written. An existing
// destination still brings up the overwrite question from MakeSelfViewer().
bool TExeConverter::ConvertFromCommandLine(const QString &programPath, const QString &enginePath,
                                           const QString &documentPath) {
  // The extracted pieces go when the command ends, however it ends.
  TBareViewer bare;
  BareViewer(programPath, bare);
  const QString &viewerPath = bare.viewer;
  if (viewerPath.isEmpty()) return false;
  if (!FileExists(viewerPath)) {
    MyTools::MsgBox(QLatin1String(NoViewer));
    return false;
  }
  if (!FileExists(enginePath)) {
    MyTools::MsgBox(QLatin1String(NoEngine));
    return false;
  }
  bool done = false;
  {
    // The inner block ends the hint's lifetime before the outcome is reported below. Progress
    // counts two steps, one before and one after the single conversion.
    TAutoHintLine hint(QLatin1String(Busy), true, false);
    MyTools::ShowProgress(2, QLatin1String(ProgressCaption));
    MyTools::StepProgress(1);
    done = MakeSelfViewer(viewerPath, enginePath, documentPath,
                          TPackageWriter::DestinationOf(documentPath), bare.webModule);
    MyTools::StepProgress(1);
  }
  // On failure this box may follow a more specific one from MakeSelfViewer(); it adds which
  // document was affected.
  if (!done)
    MyTools::MsgBox(QStringLiteral("Fails to convert '") + documentPath + QLatin1Char('\''),
                    MyTools::MsgBoxIconError | MyTools::MsgBoxOk);
  else  // no box: the conversion ends the program, and a script started it
    std::fprintf(stdout, "%s\n%s\n",
                 qPrintable(QStringLiteral("Wrote '%1'.").arg(TPackageWriter::DestinationOf(documentPath))),
                 qPrintable(TPackageWriter::ReceivingMachineNote()));
  return done;
}
