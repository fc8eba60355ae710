#pragma once

#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <future>
#include <memory>
#include <vector>

#include "TBuildPlan.h"
#include "TPasswordSource.h"

class TToolEngine;
class TProgressLine;

// Writes a build plan into a new document. The document is made under a temporary name beside
// the output and renamed into place only when complete; a failure removes it and throws
// EOlvToolError naming the document, the input and the item.
class TDocumentWriter {
 public:
  explicit TDocumentWriter(TToolEngine &engine);
  ~TDocumentWriter();
  TDocumentWriter(const TDocumentWriter &) = delete;
  TDocumentWriter &operator=(const TDocumentWriter &) = delete;
  void Write(const __TBuildPlan &plan, const QString &outPath);

  // What the last Write stored.
  struct TSummary {
    int64_t Items = 0, Files = 0, Bytes = 0;
  };
  const TSummary &Summary() const { return FSummary; }

  // The text of a linked file entry pointing at diskPath: its "URL=file://" and "FileInfo="
  // lines, with that file's attributes, times and size. Throws when the file cannot be read.
  static QByteArray LinkText(const QString &diskPath);

 private:
  struct TItemPassword {
    QString Path;
    TPasswordSource::TSecret Secret;
  };

  void CollectPasswords(const QList<__TPlanItem> &items, const QString &parentPath);
  void WriteItem(const __TPlanItem &item, const QString &parentPath);
  void WriteFile(const __TPlanFile &file, const QString &folderPath);
  void SetTimes(vsk_handle entry, const std::optional<vsk_time> &created,
                const std::optional<vsk_time> &modified, const QString &where);
  void SetExtras(vsk_handle entry, const QList<int32_t> &extras, const QString &where);
  QString StageInline(const QByteArray &content);
  void MapMarkdownItems(const QList<__TPlanItem> &items, const QString &parentPath);
  QByteArray RenderMarkdown(const __TPlanFile &file) const;
  void RenderAhead();
  QString NoteLinkTarget(const QString &markdownFile, const QString &destination) const;
  [[noreturn]] void Fail(const QString &where, const QString &what) const;

  TToolEngine &FEngine;
  const __TBuildPlan *FPlan = nullptr;
  TProgressLine *FProgress = nullptr;
  std::vector<TItemPassword> FItemPasswords;
  std::unique_ptr<QTemporaryDir> FStaging;  // made on first need
  // The items that Markdown files and folders of the tree became, by absolute disk path; links
  // between Markdown notes lead to them.
  QHash<QString, QString> FItemOfDiskPath;
  QString FTreeRoot;  // absolute; pictures outside it are not embedded
  TSummary FSummary;
  // Markdown files are rendered on worker threads a few files ahead of the engine, which
  // stores them one at a time in this order.
  std::vector<const __TPlanFile *> FMarkdownFiles;
  size_t FNextToRender = 0;
  std::deque<std::future<QByteArray>> FRendering;
};
