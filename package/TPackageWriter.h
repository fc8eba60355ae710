#pragma once

#include <QString>
#include <optional>

#include "__TSelfViewerInfo.h"

class TMyStream;

// Writes self-viewing packages: the viewer, the engine and the document, each whole and with
// its checksum, then the information block and the trailer. Reports which step failed, so that
// the viewer and the command-line tool can each tell it their own way.
class TPackageWriter {
 public:
  enum TStep { PackViewer, PackEngine, PackDocument, PackInfo };

  struct TFailure {
    TStep Step;
    QString Detail;  // what went wrong underneath, naming the file
  };

  // The file name with its extension replaced by ".exe" (appended when it has none).
  static QString DestinationOf(const QString &documentPath);

  // The viewer's message for a failed step ("Errors detected while packing the viewer!", ...).
  static QString StepMessage(TStep step);

  // Writes the package at destination's position; the pieces are read from their streams'
  // starts. info's sections, block and trailer fields are filled in as they are written.
  static std::optional<TFailure> PackFiles(TMyStream &destination, TMyStream &viewer,
                                           TMyStream &engine, TMyStream &document,
                                           __TSelfViewerInfo &info);

  // Writes a package of the three files to destinationPath, with info.Source set to the
  // document's full path and the other texts from info. The package is written under a
  // temporary name beside destinationPath and takes its place only when complete, with the
  // permissions of a new program (0777 less the umask); on failure nothing is left behind and
  // an existing destination is unchanged. Opening a source or creating the temporary file
  // raises EMyLocaleException.
  static std::optional<TFailure> WritePackageFile(const QString &viewerPath,
                                                  const QString &enginePath,
                                                  const QString &documentPath,
                                                  const QString &destinationPath,
                                                  __TSelfViewerInfo &info);

  // Copies one piece of the package at packagePath into a new file at destinationPath.
  // Raises EMyLocaleException on failure.
  static void ExtractPiece(const QString &packagePath, const __TSelfViewerSection &piece,
                           const QString &destinationPath);
};
