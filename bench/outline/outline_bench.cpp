// olv_outline_bench make FILE COUNT   writes a document of COUNT items, ten per level, five deep
// olv_outline_bench ours FILE         opens it and builds the whole outline (TOutline)
// olv_outline_bench floor FILE        bare engine enumeration of the same tree plus as many
//                                     bare tree items with their captions
// The engine is the vsk library beside this program. Each run prints the number of items.
#include <QApplication>
#include <QTreeWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "TMyTreeView.h"
#include "TOutline.h"
#include "TVSK_DllWrapper.h"
#include "__TViewerOptions.h"
#include "TTestDocument.h"

namespace {

constexpr int Fanout = 10;
constexpr int Depth = 5;

std::string EnginePath() {
  return (QCoreApplication::applicationDirPath() + "/vsk.so").toStdString();
}

// Depth first, ten children per item, until count items exist.
bool Make(const TVSK_DllWrapper &dll, const QString &file, int count) {
  TTestDocument doc(dll, file);
  if (!doc.IsOpen()) return false;
  int made = 0;
  std::vector<QString> stack{QString()};
  std::vector<int> next{0};
  while (!stack.empty() && made < count) {
    if (next.back() == Fanout || int(stack.size()) > Depth) {
      stack.pop_back();
      next.pop_back();
      continue;
    }
    const int index = next.back()++;
    const QString name = QString("Item %1").arg(index, 2, 10, QChar('0'));
    const QString item = stack.back().isEmpty() ? name : stack.back() + "\\" + name;
    if (!doc.AddItem(item, QString("Title of %1, number %2").arg(name).arg(made))) return false;
    ++made;
    stack.push_back(item);
    next.push_back(0);
  }
  return doc.Finish() && made == count;
}

int CountItems(QTreeWidgetItem *item) {
  int count = 1;
  for (int i = 0; i < item->childCount(); ++i) count += CountItems(item->child(i));
  return count;
}

int Ours(const TVSK_DllWrapper &dll, const QString &file) {
  TMyTreeView tree;
  __TViewerOptions options;
  TOutline outline(&tree, &options);
  outline.SetEngine(const_cast<TVSK_DllWrapper *>(&dll));
  if (!outline.OpenDocument(file)) return -1;
  return CountItems(tree.invisibleRootItem()) - 1;
}

struct TBareEntry {
  std::string name;
  std::string hint;
};

int32_t VSKCALL Collect(uint8_t isFolder, const char *name, const char *hint, int32_t,
                        void *context) {
  if (isFolder) static_cast<std::vector<TBareEntry> *>(context)->push_back({name, hint});
  return 1;
}

int BareLoad(const TVSK_DllWrapper &dll, vsk_handle doc, const std::string &path,
             QTreeWidgetItem *parent, QList<QTreeWidgetItem *> &top) {
  std::vector<TBareEntry> entries;
  if (!dll.vsk_enum_entries(doc, path.c_str(), &Collect, 0, &entries)) return -1;
  int count = 0;
  for (const TBareEntry &e : entries) {
    auto *item = new QTreeWidgetItem;
    item->setText(0, QString::fromUtf8(e.hint));
    if (parent)
      parent->addChild(item);
    else
      top.append(item);
    const int below = BareLoad(dll, doc, path + e.name + "\\", item, top);
    if (below < 0) return -1;
    count += 1 + below;
  }
  return count;
}

int Floor(const TVSK_DllWrapper &dll, const QString &file) {
  QTreeWidget tree;
  const vsk_handle doc = dll.vsk_open_ex(file.toUtf8().constData(), VSK_MODE_READONLY, nullptr, 0);
  if (!doc) return -1;
  QList<QTreeWidgetItem *> top;
  const int count = BareLoad(dll, doc, "\\Organizer\\data\\", nullptr, top);
  tree.addTopLevelItems(top);
  tree.clear();
  dll.vsk_close(doc);
  return count;
}

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: olv_outline_bench make FILE COUNT | ours FILE | floor FILE\n");
    return 2;
  }
  TVSK_DllWrapper dll(EnginePath());
  const QString mode = args[1];
  const QString file = args[2];
  int count = -1;
  if (mode == "make") count = Make(dll, file, args.value(3).toInt()) ? args.value(3).toInt() : -1;
  if (mode == "ours") count = Ours(dll, file);
  if (mode == "floor") count = Floor(dll, file);
  std::printf("%d\n", count);
  return count < 0 ? 1 : 0;
}
