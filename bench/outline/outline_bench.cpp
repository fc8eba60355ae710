// olv_outline_bench make FILE COUNT   writes a document of COUNT items, ten per level, five deep
// olv_outline_bench ours FILE         opens it and builds the whole outline (TOutline)
// olv_outline_bench floor FILE        bare engine enumeration of the same tree plus as many
//                                     bare tree items with their captions
// olv_outline_bench scroll FILE icons|plain
//                                     opens it, expands the whole outline in a shown tree and
//                                     paints it page by page from top to bottom, with or
//                                     without node icons; the painting time goes to stderr
// The engine is the vsk library beside this program. Each run prints the number of items.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTreeWidget>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "IOutlineHost.h"
#include "TMyTreeView.h"
#include "TNodeIcons.h"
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

// Loads the node icons when the outline opens a document, as the main window does.
class TIconHost : public IOutlineHost {
 public:
  TNodeIcons *Icons = nullptr;
  void LoadNodeIcons() override {
    if (Icons) Icons->LoadNodeIcons();
  }
};

int Ours(const TVSK_DllWrapper &dll, const QString &file) {
  TMyTreeView tree;
  __TViewerOptions options;
  TIconHost host;
  TOutline outline(&tree, &options, &host);
  TNodeIcons icons(&outline, &options);
  host.Icons = &icons;
  outline.SetEngine(const_cast<TVSK_DllWrapper *>(&dll));
  if (!outline.OpenDocument(file)) return -1;
  return CountItems(tree.invisibleRootItem()) - 1;
}

int Scroll(const TVSK_DllWrapper &dll, const QString &file, bool withIcons) {
  TMyTreeView tree;
  __TViewerOptions options;
  TIconHost host;
  TOutline outline(&tree, &options, &host);
  std::unique_ptr<TNodeIcons> icons;
  if (withIcons) icons = std::make_unique<TNodeIcons>(&outline, &options);
  host.Icons = icons.get();
  outline.SetEngine(const_cast<TVSK_DllWrapper *>(&dll));
  if (!outline.OpenDocument(file)) return -1;
  if (withIcons && !icons->Attached()) return -1;
  tree.resize(400, 600);
  tree.show();
  tree.expandAll();
  QCoreApplication::processEvents();
  QScrollBar *bar = tree.verticalScrollBar();
  QElapsedTimer timer;
  timer.start();
  int pages = 0;
  for (int value = 0;; value += bar->pageStep()) {
    bar->setValue(value);
    tree.viewport()->repaint();
    ++pages;
    if (value >= bar->maximum()) break;
  }
  std::fprintf(stderr, "%d pages painted in %lld ms\n", pages,
               static_cast<long long>(timer.elapsed()));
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
  if (mode == "scroll") count = Scroll(dll, file, args.value(3) == "icons");
  std::printf("%d\n", count);
  return count < 0 ? 1 : 0;
}
