#pragma once

#include <QDateTime>
#include <QIcon>
#include <QRect>
#include <QString>

#include <optional>

class QWidget;

// Paths of the running program, starting other programs, the folder picker, key states, file
// icons and type names: the thin layer between the viewer and the desktop.
namespace MyTools {

// The folder with every trailing separator removed, the disk separator, then the name with
// every leading separator removed.
QString JoinPath(const QString& folder, const QString& name);

// The running executable's full path, and its folder ending in the disk separator.
QString ProgramPath();
QString ProgramFolder();

// Starts file with parameters (split as a shell would) without waiting; an empty file starts
// the parameters text itself. A program is started as a process of its own; a document, a
// folder or an address is opened with the desktop's handler for it. The verb ("open") names the
// action; opening is the only one there is. Returns the process id (0 when the desktop opened
// it without telling one), or nothing when the start failed.
std::optional<qint64> RunProgram(const QString& file, const QString& parameters,
                                 const QString& verb);

// Starts like RunProgram and waits for the started process to end, letting the application
// process its events meanwhile. Returns false at once when *abortFlag is found set, false when
// the start failed, and true when the process ended. A document is opened through xdg-open, so
// the wait is for the opener.
bool RunProgramAndWait(const QString& file, const QString& parameters, const QString& verb,
                       const bool* abortFlag = nullptr, QWidget* owner = nullptr);

// The folder picker: the chosen folder, or an empty text when cancelled. It starts at
// initialFolder (a trailing separator removed unless that leaves the root) and is placed at the
// horizontal centre of the screen, a third of the way down.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder);

bool IsCtrlDown();
bool IsShiftDown();
bool IsAltDown();

// The icon and the type name of a file kind, by the file's name (its extension) or, for a file
// that exists, by its content too. Icons come from the icon theme; when the desktop configures
// none, Adwaita (or hicolor) is used.
// Whether a local file would run as a program if the desktop opened it: an executable or
// script type, a desktop launcher, or a regular file with an exec bit.
bool IsProgramFile(const QString& path);
// Before a file from a document is handed to the desktop: true when it may be opened. A
// program is opened only after the user says yes to a question naming it (No is the default).
bool ConfirmOpenFile(const QString& path);

QIcon FileIcon(const QString& fileName);
QString FileTypeName(const QString& fileName);

// The screen's work area: the desktop without its panels.
QRect ScreenWorkArea();

// A Windows file time (100-ns units since 1601-01-01 UTC) as local time; invalid for 0.
QDateTime FileTimeToLocal(qint64 fileTime);

}  // namespace MyTools
