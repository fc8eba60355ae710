#include "TNameRules.h"

#include <QHash>

#include "EOlvToolError.h"

QString TNameRules::Problem(const QString &name) {
  if (name.isEmpty()) return QStringLiteral("the name is empty");
  if (name == QLatin1String(".") || name == QLatin1String(".."))
    return QStringLiteral("the name '%1' is not a plain name").arg(name);
  if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
    return QStringLiteral("the name '%1' contains '\\' or '/'").arg(name);
  if (name.contains(QLatin1String("..")))
    return QStringLiteral("the name '%1' contains '..'").arg(name);
  for (QChar c : name)
    if (c.unicode() < 32 || c.unicode() == 127)
      return QStringLiteral("the name '%1' contains a control character").arg(name);
  return {};
}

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
  explicit TSiblings(const QString &folder) : FFolder(folder) {}
  void Add(const QString &name, const QString &where) {
    const QString problem = TNameRules::Problem(name);
    if (!problem.isEmpty()) throw EOlvToolError(where + QStringLiteral(": ") + problem);
    const QString key = TNameRules::Fold(name);
    const auto found = FSeen.constFind(key);
    if (found != FSeen.constEnd()) {
      throw EOlvToolError(
          where + QStringLiteral(": the name '%1' differs only in case from '%2' in %3")
                      .arg(name, found.value(), FFolder));
    }
    FSeen.insert(key, name);
  }

 private:
  QString FFolder;
  QHash<QString, QString> FSeen;
};

void CheckFolder(const QString &folder, const QList<__TPlanFile> &files,
                 const QList<__TPlanItem> &items) {
  TSiblings siblings(folder);
  for (const __TPlanFile &file : files) siblings.Add(file.Name, file.Where);
  for (const __TPlanItem &item : items) siblings.Add(item.Name, item.Where);
  for (const __TPlanItem &item : items)
    CheckFolder(QStringLiteral("the item '%1'").arg(item.Title.isEmpty() ? item.Name : item.Title),
                item.Files, item.Items);
}

}  // namespace

void TNameRules::CheckPlan(const __TBuildPlan &plan) {
  CheckFolder(QStringLiteral("the top level"), plan.RootFiles, plan.Items);
}
