/*
 * Builds outline nodes, gives untitled ones a fallback caption, and recognises them by type number
 * before casting.
 */
#include "TNodeData.h"

TOutlineNode::TOutlineNode(TNodeData data) : QTreeWidgetItem(NodeType), Data(std::move(data)) {
  setText(0, Data.Title.isEmpty() ? QString::fromLatin1(UntitledCaption) : Data.Title);
}

TNodeData *TOutlineNode::DataOf(QTreeWidgetItem *node) {
  if (!node || node->type() != NodeType) return nullptr;
  return &static_cast<TOutlineNode *>(node)->Data;
}
