#pragma once

#include <QString>

// Where the tool finds the programs it works with: beside its own executable.
namespace TToolPaths {

QString BesideTool(const QString &name);
// The engine library beside the tool.
QString DefaultEnginePath();
// Throws EOlvToolError "<path>: not a regular file but a folder" (or a named pipe, a device, a
// socket) for an input that must be a file. Told from the file's status alone, never by opening
// it, so a named pipe without a writer cannot make the tool wait. A path that does not exist
// passes: whoever opens it reports that in its own words.
void RequireRegularFile(const QString &path);

}  // namespace TToolPaths
