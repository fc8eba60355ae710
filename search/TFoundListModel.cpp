/*
 * Holds the found list as a read-only table with one row per hit, and beside it a flat sequence of
 * matches for stepping through them. AddFoundNode fills both, ClearFoundList empties both, and
 * Match and FirstMatchOf translate between a place in the sequence and a row. The rows own their
 * copies of the hits.
 */
#include "TFoundListModel.h"

QString TFoundListModel::ShownPath(const QString &itemPath) {
  static const QString root = QStringLiteral("\\Organizer\\data\\");
  QString path = itemPath.startsWith(root, Qt::CaseInsensitive) ? itemPath.mid(root.size()) : itemPath;
  while (path.endsWith(QLatin1Char('\\'))) path.chop(1);
  return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

TFoundListModel::TFoundListModel(QObject *parent) : QAbstractTableModel(parent) {}
TFoundListModel::~TFoundListModel() = default;

bool TFoundListModel::AddFoundNode(const __TFoundNode &hit, const QString &caption,
                                   const QString &lookFor) {
  const int row = static_cast<int>(FRows.size());
  beginInsertRows(QModelIndex(), row, row);
  TRow r;
  // Each hit is held by pointer, so an address returned by Node stays valid while more rows are
  // added, until the list is cleared.
  r.Node = std::make_unique<__TFoundNode>(hit);
  r.Number = QString::number(row + 1);
  r.Caption = caption;
  r.LookFor = lookFor;
  FRows.push_back(std::move(r));
  endInsertRows();
  // Each row gets at least one entry, with -1 standing for a hit without ranges. A first hit with
  // none and a second with two give (0,-1), (1,0), (1,1).
  if (hit.Ranges.empty()) FSequence.emplace_back(row, -1);
  for (size_t i = 0; i < hit.Ranges.size(); ++i) FSequence.emplace_back(row, static_cast<int>(i));
  return true;
}

void TFoundListModel::ClearFoundList() {
  // Rows, sequence and position change together inside the reset, so a view does not ask for rows
  // that are gone.
  beginResetModel();
  FRows.clear();
  FSequence.clear();
  FPosition = -1;
  endResetModel();
}

const __TFoundNode *TFoundListModel::Node(int row) const {
  return row >= 0 && row < rowCount() ? FRows[static_cast<size_t>(row)].Node.get() : nullptr;
}

TFoundListModel::TMatch TFoundListModel::Match(int index) const {
  if (index < 0 || index >= MatchCount()) return {-1, -1};
  return FSequence[static_cast<size_t>(index)];
}

int TFoundListModel::FirstMatchOf(int row) const {
  // Entries are added in row order, so the first one found is the row's first match; -1 means
  // there is no such row.
  for (int i = 0; i < MatchCount(); ++i)
    if (FSequence[static_cast<size_t>(i)].first == row) return i;
  return -1;
}

void TFoundListModel::SetAccessible(int row, bool ok) {
  if (row < 0 || row >= rowCount()) return;
  FRows[static_cast<size_t>(row)].Accessible =
      ok ? QStringLiteral("OK.") : QStringLiteral("Out-of-date!");
  // Only this one cell changed, so views need to redraw nothing else.
  emit dataChanged(index(row, ColAccessible), index(row, ColAccessible));
}

int TFoundListModel::rowCount(const QModelIndex &parent) const {
  // A table has no child rows, so a valid parent gets 0.
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TFoundListModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFoundListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TRow &r = FRows[static_cast<size_t>(index.row())];
  // Titles repeat ("html" in many items): the hint tells the hits apart by the item's path.
  if (role == Qt::ToolTipRole || role == Qt::StatusTipRole) return ShownPath(r.Node->FoundPath);
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case ColNo: return r.Number;
    case ColItem: return r.Caption;
    case ColTitle: return r.Node->TitleMatched ? QStringLiteral("Yes") : QStringLiteral("No");
    // A hit without ranges shows 0 here, although it takes one place in the sequence.
    case ColWords: return QString::number(r.Node->Ranges.size());
    case ColFiles: return QString::number(r.Node->Files.size());
    case ColLookFor: return r.LookFor;
    case ColAccessible: return r.Accessible;
    default: return {};
  }
}

QVariant TFoundListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // The titles are looked up by column number, so their order has to follow the Col constants used
  // in data.
  static const char *const titles[] = {"No.",          "Item",     "Title match", "Word matches",
                                       "File matches", "Look for", "Accessible"};
  return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}
