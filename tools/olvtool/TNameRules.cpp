/*
 * Checks the names in a build plan folder by folder and settles those that differ at most in
 * letter case. CheckPlan starts at the top level and CheckFolder recurses through the items, with
 * a new TSiblings for each folder, in which files and items share one set of names. A name that
 * breaks the rules throws in either mode. A clash throws only when no warnings list is given;
 * otherwise the plan is changed in place and the rename recorded.
 */
#include "TNameRules.h"

#include <QHash>

#include "EOlvToolError.h"

QString TNameRules::Problem(const QString &name) {
  if (name.isEmpty()) return QStringLiteral("the name is empty");
  if (name == QLatin1String(".") || name == QLatin1String(".."))
    return QStringLiteral("the name '%1' is not a plain name").arg(name);
  if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
    return QStringLiteral("the name '%1' contains '\\' or '/'").arg(name);
  if (name.contains(QLatin1Char(':'))) return QStringLiteral("the name '%1' contains ':'").arg(name);
  if (name.contains(QLatin1String("..")))
    return QStringLiteral("the name '%1' contains '..'").arg(name);
  for (QChar c : name)
    if (c.unicode() < 32 || c.unicode() == 127)
      return QStringLiteral("the name '%1' contains a control character").arg(name);
  return {};
}

// Folds ASCII letters only, so "README" meets "readme" while "É" and "é" stay different names.
QString TNameRules::Fold(const QString &name) {
  QString folded = name;
  for (QChar &c : folded)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
  return folded;
}

namespace {

// Names of one folder, checked as they are added.
class TSiblings {
 public:
  TSiblings(const QString &folder, const QString &enginePath, QStringList *warnings,
            QList<__TBuildPlan::TRename> *renames)
      : FFolder(folder), FEnginePath(enginePath), FWarnings(warnings), FRenames(renames) {}
  void Add(QString &name, const QString &where, bool isFile) {
    const QString problem = TNameRules::Problem(name);
    if (!problem.isEmpty()) throw EOlvToolError(where + QStringLiteral(": ") + problem);
    const auto found = FSeen.constFind(TNameRules::Fold(name));
    if (found != FSeen.constEnd()) {
      if (!FWarnings) {
        throw EOlvToolError(
            where + QStringLiteral(": the name '%1' differs only in case from '%2' in %3")
                        .arg(name, found.value().Name, FFolder));
      }
      QString renamed;
      // Numbers start at 2 and go up until the name is free among those added so far. After
      // "a.txt", "A.txt" becomes "A (2).txt".
      for (int n = 2;; ++n) {
        renamed = TNameRules::Numbered(name, n, isFile);
        if (!FSeen.contains(TNameRules::Fold(renamed))) break;
      }
      FWarnings->append(QStringLiteral("%1: the name differs only in case from %2; stored as '%3'")
                            .arg(where, found.value().Where, renamed));
      // Must come before the assignment below, which overwrites the old name in the plan itself.
      FRenames->append({FEnginePath, name, renamed});
      name = renamed;
    }
    FSeen.insert(TNameRules::Fold(name), {name, where});
  }

 private:
  struct TSeen {
    QString Name, Where;
  };
  QString FFolder, FEnginePath;
  QStringList *FWarnings;
  QList<__TBuildPlan::TRename> *FRenames;
  QHash<QString, TSeen> FSeen;
};

void CheckFolder(const QString &folder, const QString &enginePath, QList<__TPlanFile> &files,
                 QList<__TPlanItem> &items, QStringList *warnings,
                 QList<__TBuildPlan::TRename> *renames) {
  TSiblings siblings(folder, enginePath, warnings, renames);
  for (__TPlanFile &file : files) siblings.Add(file.Name, file.Where, true);
  // Items come after files, so in a clash between the two the file keeps its name.
  for (__TPlanItem &item : items) siblings.Add(item.Name, item.Where, false);
  // Runs once all names here are final, because the path passed down contains the item's name
  // after any rename.
  for (__TPlanItem &item : items)
    CheckFolder(QStringLiteral("the item '%1'").arg(item.Title.isEmpty() ? item.Name : item.Title),
                enginePath + item.Name + QLatin1Char('\\'), item.Files, item.Items, warnings,
                renames);
}

}  // namespace

QString TNameRules::Numbered(const QString &name, int n, bool keepExtension) {
  // The number goes before the last extension: "a.tar.gz" becomes "a.tar (2).gz". A name whose
  // only dot comes first, such as ".profile", gets it at the end.
  const qsizetype dot = keepExtension ? name.lastIndexOf(QLatin1Char('.')) : -1;
  if (dot <= 0) return QStringLiteral("%1 (%2)").arg(name).arg(n);
  return QStringLiteral("%1 (%2)%3").arg(name.left(dot)).arg(n).arg(name.mid(dot));
}

void TNameRules::CheckPlan(__TBuildPlan &plan, QStringList *warnings) {
  // The path ends in a backslash because each level appends its name and another one.
  CheckFolder(QStringLiteral("the top level"), QStringLiteral("\\Organizer\\data\\"),
              plan.RootFiles, plan.Items, warnings, &plan.Renames);
}
