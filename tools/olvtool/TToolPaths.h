#pragma once

#include <QString>

// Where the tool finds the programs it works with: beside its own executable.
namespace TToolPaths {

QString BesideTool(const QString &name);
// The engine library beside the tool.
QString DefaultEnginePath();

}  // namespace TToolPaths
