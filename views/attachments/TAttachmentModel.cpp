/*
 * Holds the attachment rows as standard items under eleven captioned columns. New rows arrive
 * together in one model reset and leave through removeRows. The alignment is worked out from the
 * column number when a view asks, so cells need not store it. The captions must stay in the order
 * of the column numbers of TFrame_Attachment.
 */
#include "TAttachmentModel.h"

#include <QSignalBlocker>

#include "TFrame_Attachment.h"

TAttachmentModel::TAttachmentModel(QObject *parent) : QStandardItemModel(0, 0, parent) {
  setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"),
                             QStringLiteral("Packed"), QStringLiteral("Ratio"),
                             QStringLiteral("Modify"), QStringLiteral("Create"),
                             QStringLiteral("Type"), QStringLiteral("Pack Method"),
                             QStringLiteral("Pack Level"), QStringLiteral("Brief Comment"),
                             QStringLiteral("Link To")});
}

void TAttachmentModel::AppendRows(std::vector<QList<QStandardItem *>> &rows) {
  if (rows.empty()) return;
  // One reset instead of a signal per row: the views forget their layout once and read the
  // rows again when they next paint.
  beginResetModel();
  {
    // The block must close before endResetModel: with signals still blocked, the views would not
    // hear that the reset has ended.
    const QSignalBlocker quiet(this);
    for (QList<QStandardItem *> &row : rows) appendRow(row);
  }
  endResetModel();
  rows.clear();
}

void TAttachmentModel::ClearRows() {
  // Unlike clear(), removeRows leaves the header captions in place.
  if (rowCount() > 0) removeRows(0, rowCount());
}

QVariant TAttachmentModel::data(const QModelIndex &index, int role) const {
  if (role != Qt::TextAlignmentRole) return QStandardItemModel::data(index, role);
  switch (index.column()) {
    case TFrame_Attachment::ColSize:
    case TFrame_Attachment::ColPacked:
    case TFrame_Attachment::ColRatio: return int(Qt::AlignRight | Qt::AlignVCenter);
    case TFrame_Attachment::ColPackLevel: return int(Qt::AlignHCenter | Qt::AlignVCenter);
    default: return int(Qt::AlignLeft | Qt::AlignVCenter);
  }
}
