#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "__TSelfViewerInfo.h"

class TMyStream;

// Writes self-viewing packages: the viewer, the engine and the document, each whole and with
// its checksum, then the information block and the trailer. Reports which step failed, so that
// the viewer and the command-line tool can each tell it their own way.
class TPackageWriter {
 public:
  enum TStep { PackViewer, PackEngine, PackDocument, PackInfo, PackWebModule };

  // The web browser module's file name in the viewer's installation folder.
  static constexpr const char *WebModuleFileName = "olv_webengine.so";

  struct TFailure {
    TStep Step;
    QString Detail;  // what went wrong underneath, naming the file
  };

  // The file name with its extension replaced by ".exe" (appended when it has none).
  static QString DestinationOf(const QString &documentPath);

  // What a package needs on the machine it is sent to, told after it is written.
  static QString ReceivingMachineNote();

  // The viewer's message for a failed step ("Errors detected while packing the viewer!", ...).
  static QString StepMessage(TStep step);

  // Writes the package at destination's position; the pieces are read from their streams'
  // starts, the web module (when given) after the document. info's sections, block and
  // trailer fields are filled in as they are written.
  static std::optional<TFailure> PackFiles(TMyStream &destination, TMyStream &viewer,
                                           TMyStream &engine, TMyStream &document,
                                           __TSelfViewerInfo &info,
                                           TMyStream *webModule = nullptr);

  // Writes a package of the three files to destinationPath, with info.Source set to the
  // document's full path and the other texts from info, and with the web module named by
  // webModulePath (empty: the module beside the viewer, else beside the engine; a package
  // without one shows no web pages). The viewer, the engine and the module go in without
  // their debugging information when objcopy is at hand. The package is written under a
  // temporary name beside destinationPath and takes its place only when complete, with the
  // permissions of a new program (0777 less the umask); on failure nothing is left behind and
  // an existing destination is unchanged. Opening a source or creating the temporary file
  // raises EMyLocaleException.
  static std::optional<TFailure> WritePackageFile(const QString &viewerPath,
                                                  const QString &enginePath,
                                                  const QString &documentPath,
                                                  const QString &destinationPath,
                                                  __TSelfViewerInfo &info,
                                                  const QString &webModulePath = QString());

  // The web module that goes with the viewer and engine at these paths: beside the viewer,
  // else beside the engine; empty when neither folder has one.
  static QString WebModuleBeside(const QString &viewerPath, const QString &enginePath);

  // The programs and libraries at paths without their debugging information: copies made in
  // the private temporary folder, one objcopy each, all running at once, and named in made
  // (the caller removes them); a path stays itself when it carries none, or when it cannot be
  // stripped here.
  static QStringList StrippedCopies(const QStringList &paths, QStringList &made);

  // Copies one piece of the package at packagePath into a new file at destinationPath.
  // Raises EMyLocaleException on failure.
  static void ExtractPiece(const QString &packagePath, const __TSelfViewerSection &piece,
                           const QString &destinationPath);
};
