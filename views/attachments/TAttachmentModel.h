#pragma once

#include <QList>
#include <QStandardItemModel>
#include <vector>

class QStandardItem;

// The rows of the attachment list, with its column captions. Rows are built apart and appended
// in one step, so that the views lay them out once rather than once per row.
class TAttachmentModel : public QStandardItemModel {
  Q_OBJECT

 public:
  explicit TAttachmentModel(QObject *parent = nullptr);

  // Appends rows (taking their items) and empties rows.
  void AppendRows(std::vector<QList<QStandardItem *>> &rows);
  // Empties the list, keeping the columns.
  void ClearRows();
  // Sizes and ratios right-aligned, the pack level centred.
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
