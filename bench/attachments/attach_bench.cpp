// olv_attach_bench make FILE COUNT    writes a document with one item "Files" of COUNT files
//                                     (twenty kinds by extension)
// olv_attach_bench ours FILE          lists that item in the attachment pane (details view)
// olv_attach_bench floor FILE         bare engine enumeration of the item's files plus as many
//                                     bare model rows of eleven short texts, in a tree view
// olv_attach_bench export FILE DIR    exports the only file of item "Big" through the pane
// The engine is the vsk library beside this program. Each run prints the number of rows (or of
// files written).
#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <cstdio>
#include <string>
#include <vector>

#include "TFrame_Attachment.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TTestDocument.h"
#include "TVSK_DllWrapper.h"
#include "__TViewerOptions.h"

namespace {

std::string EnginePath() {
  return (QCoreApplication::applicationDirPath() + "/vsk.so").toStdString();
}

bool Make(const TVSK_DllWrapper &dll, const QString &file, int count) {
  static const char *const kinds[] = {"txt", "pdf", "png", "jpg", "doc", "xls", "zip", "html",
                                      "csv", "xml", "gif", "mp3", "odt", "ods", "rtf", "json",
                                      "c",   "h",   "svg", "tar"};
  TTestDocument doc(dll, file);
  if (!doc.IsOpen() || !doc.AddItem("Files", "Files")) return false;
  for (int i = 0; i < count; ++i) {
    const QString name = QString("file %1.%2").arg(i, 5, 10, QChar('0')).arg(kinds[i % 20]);
    if (!doc.AddFile("Files", name, QByteArray(100 + i % 300, char('a' + i % 26)))) return false;
  }
  return doc.Finish();
}

int Ours(const TVSK_DllWrapper &dll, const QString &file) {
  TMyTreeView tree;
  __TViewerOptions options;
  TOutline outline(&tree, &options);
  outline.SetEngine(const_cast<TVSK_DllWrapper *>(&dll));
  if (!outline.OpenDocument(file)) return -1;
  TFrame_Attachment pane(&outline, &options, nullptr);
  pane.resize(800, 400);
  pane.show();
  if (!pane.ListAttachments("\\Organizer\\data\\Files\\")) return -1;
  QCoreApplication::processEvents();  // the view lays the rows out and paints
  return pane.RowCount();
}

int32_t VSKCALL Collect(uint8_t isFolder, const char *name, const char *, int32_t, void *context) {
  if (!isFolder) static_cast<std::vector<std::string> *>(context)->push_back(name);
  return 1;
}

int Floor(const TVSK_DllWrapper &dll, const QString &file) {
  const vsk_handle doc = dll.vsk_open_ex(file.toUtf8().constData(), VSK_MODE_READONLY, nullptr, 0);
  if (!doc) return -1;
  std::vector<std::string> names;
  if (!dll.vsk_enum_entries(doc, "\\Organizer\\data\\Files\\", &Collect, 0, &names)) return -1;
  QStandardItemModel model(0, TFrame_Attachment::ColumnCount);
  QTreeView view;
  view.setModel(&model);
  view.resize(800, 400);
  view.show();
  for (const std::string &name : names) {
    // A row holds eleven texts, as the pane's rows do; only the engine's per-file reads and the
    // texts' formatting are left out.
    QList<QStandardItem *> row;
    row << new QStandardItem(QString::fromUtf8(name));
    for (int column = 1; column < TFrame_Attachment::ColumnCount; ++column)
      row << new QStandardItem(QString::number(column));
    model.appendRow(row);
  }
  QCoreApplication::processEvents();
  dll.vsk_close(doc);
  return model.rowCount();
}

int Export(const TVSK_DllWrapper &dll, const QString &file, const QString &folder) {
  TMyTreeView tree;
  __TViewerOptions options;
  TOutline outline(&tree, &options);
  outline.SetEngine(const_cast<TVSK_DllWrapper *>(&dll));
  if (!outline.OpenDocument(file)) return -1;
  QTreeWidgetItem *node = outline.FindNodeByPath("\\Organizer\\data\\Big\\");
  if (!node) return -1;
  tree.setCurrentItem(node);
  TFrame_Attachment pane(&outline, &options, nullptr);
  if (!pane.ListAttachments(TOutline::ItemPath(node))) return -1;
  pane.SelectRow(0, true);
  return pane.ExportAttachments(folder);
}

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: olv_attach_bench make FILE COUNT | ours FILE | floor FILE | "
                         "export FILE DIR\n");
    return 2;
  }
  TVSK_DllWrapper dll(EnginePath());
  const QString mode = args[1];
  const QString file = args[2];
  int count = -1;
  if (mode == "make") count = Make(dll, file, args.value(3).toInt()) ? args.value(3).toInt() : -1;
  if (mode == "ours") count = Ours(dll, file);
  if (mode == "floor") count = Floor(dll, file);
  if (mode == "export") count = Export(dll, file, args.value(3));
  std::printf("%d\n", count);
  return count < 0 ? 1 : 0;
}
