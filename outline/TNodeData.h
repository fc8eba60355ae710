#pragma once

#include <QString>
#include <QTreeWidgetItem>
#include <cstdint>

// What the outline keeps of one item's engine folder.
struct TNodeData {
  QString Name;            // the engine folder name: the key of the item path
  QString Title;           // the folder's hint exactly as the engine gave it; may be empty
  int32_t Attributes = 0;  // value 4 marks a removed entry
};

// One outline node; it owns its TNodeData, which goes with it.
class TOutlineNode : public QTreeWidgetItem {
 public:
  static constexpr int NodeType = QTreeWidgetItem::UserType + 1;
  static constexpr const char *UntitledCaption = "new item";

  explicit TOutlineNode(TNodeData data);

  // The node's data, or null for an item that is not an outline node.
  static TNodeData *DataOf(QTreeWidgetItem *node);

  TNodeData Data;
};
