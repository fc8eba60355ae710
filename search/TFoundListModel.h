#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <utility>
#include <vector>

#include "__TFoundNode.h"

// The rows of the found list, one per matching item, each owning a copy of its hit, and the
// match sequence that steps through every note match of every row: pairs (row, match number),
// in the order added, with (row, -1) for a row without note matches.
class TFoundListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum TColumn { ColNo, ColItem, ColTitle, ColWords, ColFiles, ColLookFor, ColAccessible, ColumnCount };
  using TMatch = std::pair<int, int>;

  explicit TFoundListModel(QObject *parent = nullptr);
  ~TFoundListModel() override;

  // Appends a row for a copy of hit; caption is the item's caption now, lookFor the search text.
  bool AddFoundNode(const __TFoundNode &hit, const QString &caption, const QString &lookFor);
  // Empties rows, sequence and position.
  void ClearFoundList();

  const __TFoundNode *Node(int row) const;
  // The pair at index of the sequence, or (-1, -1) outside it.
  TMatch Match(int index) const;
  int MatchCount() const { return static_cast<int>(FSequence.size()); }
  // The index of the first pair of row, or -1.
  int FirstMatchOf(int row) const;
  int Position() const { return FPosition; }
  void SetPosition(int position) { FPosition = position; }
  void SetAccessible(int row, bool ok);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  // "A/B" for the item path "\Organizer\data\A\B\".
  static QString ShownPath(const QString &itemPath);

  struct TRow {
    std::unique_ptr<__TFoundNode> Node;
    QString Number, Caption, LookFor, Accessible;
  };
  std::vector<TRow> FRows;
  std::vector<TMatch> FSequence;
  int FPosition = -1;
};
