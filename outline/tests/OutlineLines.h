#pragma once

#include <QStringList>
#include <QTreeWidget>
#include <functional>

// Captions of the tree in depth-first order, children indented by one blank per level.
inline QStringList Outline(QTreeWidget *tree) {
  QStringList lines;
  std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *node, int depth) {
    lines << QString(depth, ' ') + node->text(0);
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
  };
  for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
  return lines;
}
