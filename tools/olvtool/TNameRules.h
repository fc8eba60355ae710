#pragma once

#include <QString>

#include "TBuildPlan.h"

// The names a build accepts for items and files: names that the engine and every disk can
// hold, and that never climb out of a folder when written to disk.
class TNameRules {
 public:
  // Why name is refused, or an empty text when it is fine.
  static QString Problem(const QString &name);
  // Case folding of the ASCII letters only, as every name comparison does.
  static QString Fold(const QString &name);
  // Throws EOlvToolError for the first bad name or pair of siblings whose names differ only in
  // case (items and files of one folder share its names).
  static void CheckPlan(const __TBuildPlan &plan);
};
