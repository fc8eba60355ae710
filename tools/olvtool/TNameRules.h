#pragma once

#include <QString>
#include <QStringList>

#include "TBuildPlan.h"

// The names a build accepts for items and files: names that the engine and every disk can
// hold, and that never climb out of a folder when written to disk.
class TNameRules {
 public:
  // Why name is refused, or an empty text when it is fine.
  static QString Problem(const QString &name);
  // Case folding of the ASCII letters only, as every name comparison does.
  static QString Fold(const QString &name);
  // Throws EOlvToolError for the first bad name. Of siblings whose names differ only in case
  // (items and files of one folder share its names) the later one is renamed with Numbered()
  // and recorded in plan.Renames,
  // and a warning naming both inputs is added to warnings; without warnings such a pair throws.
  static void CheckPlan(__TBuildPlan &plan, QStringList *warnings = nullptr);
  // "Index (2).html" for ("Index.html", 2, true); "Docs (2)" for ("Docs", 2, false).
  static QString Numbered(const QString &name, int n, bool keepExtension);
};
