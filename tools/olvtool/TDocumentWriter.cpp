#include "TDocumentWriter.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QBuffer>
#include <thread>
#include <QImage>
#include <QUrl>

#include "EOlvToolError.h"
#include "TFolderTreeReader.h"
#include "TMarkdownRtf.h"
#include "TPendingFile.h"
#include "TProgressLine.h"
#include "TToolEngine.h"

namespace {

// 100-ns units between 1601-01-01 and 1970-01-01.
constexpr uint64_t KFileTimeEpoch = 116444736000000000ULL;
constexpr uint32_t KAttrReadOnly = 0x01, KAttrHidden = 0x02, KAttrArchive = 0x20;

uint64_t FileTime(const statx_timestamp &t) {
  return uint64_t(t.tv_sec) * 10000000ULL + uint64_t(t.tv_nsec) / 100 + KFileTimeEpoch;
}

void CountFiles(const QList<__TPlanFile> &files, const QList<__TPlanItem> &items, int64_t *count,
                int64_t *bytes) {
  for (const __TPlanFile &file : files) {
    ++*count;
    *bytes += file.Source == __TPlanFile::Disk || file.Source == __TPlanFile::Markdown
                  ? QFileInfo(file.DiskPath).size()
                  : file.Text.size();
  }
  for (const __TPlanItem &item : items) CountFiles(item.Files, item.Items, count, bytes);
}

std::optional<vsk_time> DiskTime(const __TPlanFile &file, bool created) {
  if (file.Source == __TPlanFile::Inline) return std::nullopt;
  const QFileInfo info(file.DiskPath);
  const QDateTime when =
      created && info.birthTime().isValid() ? info.birthTime() : info.lastModified();
  return TFolderTreeReader::ToEngineTime(when);
}

}  // namespace

TDocumentWriter::TDocumentWriter(TToolEngine &engine) : FEngine(engine) {}

TDocumentWriter::~TDocumentWriter() { TPendingFile::SetScratch({}, {}); }

void TDocumentWriter::Write(const __TBuildPlan &plan, const QString &outPath) {
  FPlan = &plan;
  // Every password is asked before anything is written, so a wrong or missing one costs nothing.
  TPasswordSource::TSecret docPassword =
      TPasswordSource::ForBuild(plan.Password, QStringLiteral("the document"));
  FItemPasswords.clear();
  CollectPasswords(plan.Items, TToolEngine::RootPath());

  FSummary = {};
  FItemOfDiskPath.clear();
  FRendering.clear();
  FMarkdownFiles.clear();
  FNextToRender = 0;
  FTreeRoot = QFileInfo(plan.Source).isDir() ? QFileInfo(plan.Source).absoluteFilePath() : QString();
  MapMarkdownItems(plan.Items, TToolEngine::RootPath());

  int64_t totalFiles = 0, totalBytes = 0;
  CountFiles(plan.RootFiles, plan.Items, &totalFiles, &totalBytes);
  TProgressLine progress(QStringLiteral("building %1").arg(QFileInfo(outPath).fileName()),
                         totalFiles, totalBytes);
  FProgress = &progress;

  TPendingFile pending(outPath);
  FEngine.Open(pending.Path(), VSK_MODE_CREATE, nullptr, outPath);
  try {
    const TVSK_DllWrapper &w = FEngine.W();
    const QByteArray root = TToolEngine::RootPath().toUtf8();
    if (w.vsk_get_folder(FEngine.Doc(), root.constData(), 1) == 0)
      Fail(plan.Source, QStringLiteral("cannot make the root folder"));
    for (const __TPlanFile &file : plan.RootFiles) WriteFile(file, TToolEngine::RootPath());
    for (const __TPlanItem &item : plan.Items) WriteItem(item, TToolEngine::RootPath());
    for (TItemPassword &item : FItemPasswords) {
      const QByteArray path = item.Path.toUtf8();
      if (w.vsk_set_folderpasswd(FEngine.Doc(), path.constData(), item.Secret.c_str()) <= 0)
        Fail(item.Path, QStringLiteral("cannot protect the item"));
      item.Secret.Wipe();
    }
    if (!docPassword.empty() && w.vsk_set_passwd(FEngine.Doc(), docPassword.c_str()) <= 0)
      Fail(plan.Source, QStringLiteral("cannot protect the document"));
    docPassword.Wipe();
    if (w.vsk_save(FEngine.Doc()) <= 0) Fail(outPath, QStringLiteral("cannot save the document"));
  } catch (...) {
    FEngine.Close();
    FProgress = nullptr;
    throw;
  }
  FEngine.Close();
  FProgress = nullptr;
  pending.Commit();
}

void TDocumentWriter::CollectPasswords(const QList<__TPlanItem> &items, const QString &parentPath) {
  for (const __TPlanItem &item : items) {
    const QString path = parentPath + item.Name + QLatin1Char('\\');
    if (item.Password.Kind != __TPlanPassword::None) {
      TPasswordSource::TSecret secret = TPasswordSource::ForBuild(
          item.Password, QStringLiteral("the item '%1'").arg(item.Title));
      FItemPasswords.push_back({path, std::move(secret)});
    }
    CollectPasswords(item.Items, path);
  }
}

void TDocumentWriter::WriteItem(const __TPlanItem &item, const QString &parentPath) {
  const TVSK_DllWrapper &w = FEngine.W();
  const QString path = parentPath + item.Name + QLatin1Char('\\');
  const QByteArray enginePath = path.toUtf8();
  ++FSummary.Items;
  const vsk_handle folder = w.vsk_get_folder(FEngine.Doc(), enginePath.constData(), 1);
  if (folder == 0) Fail(item.Where, QStringLiteral("cannot make the item"));
  const QByteArray title = item.Title.toUtf8();
  if (w.vsk_entry_sethint(folder, title.constData()) <= 0)
    Fail(item.Where, QStringLiteral("cannot set the title"));
  SetExtras(folder, item.Extras, item.Where);
  for (const __TPlanFile &file : item.Files) WriteFile(file, path);
  for (const __TPlanItem &child : item.Items) WriteItem(child, path);
  // Times last: adding the item's content must not move them.
  SetTimes(folder, item.Created, item.Modified, item.Where);
  if (item.Removed && w.vsk_mark_removed(FEngine.Doc(), enginePath.constData(), 1) <= 0)
    Fail(item.Where, QStringLiteral("cannot mark the item removed"));
}

void TDocumentWriter::WriteFile(const __TPlanFile &file, const QString &folderPath) {
  const TVSK_DllWrapper &w = FEngine.W();
  QString source = file.DiskPath;
  int64_t bytes = 0;
  if (file.Source == __TPlanFile::Inline) {
    source = StageInline(file.Text);
    bytes = file.Text.size();
  } else if (file.Source == __TPlanFile::Link) {
    QByteArray text;
    try {
      text = LinkText(file.DiskPath);
    } catch (const EOlvToolError &e) {
      throw EOlvToolError(file.Where + QStringLiteral(": ") + e.Message());
    }
    source = StageInline(text);
  } else if (file.Source == __TPlanFile::Markdown) {
    bytes = QFileInfo(file.DiskPath).size();
    RenderAhead();
    std::future<QByteArray> rendered = std::move(FRendering.front());
    FRendering.pop_front();
    RenderAhead();
    source = StageInline(rendered.get());
  } else {
    bytes = QFileInfo(file.DiskPath).size();
  }
  const QByteArray disk = QFile::encodeName(source);
  const QByteArray enginePath = (folderPath + file.Name).toUtf8();
  // A file that names its own method without a level gets that method's standard level (0).
  const int32_t method = file.PackMethod >= 0 ? file.PackMethod : FPlan->PackMethod;
  const int32_t level = file.PackLevel >= 0 ? file.PackLevel
                        : method == FPlan->PackMethod ? FPlan->PackLevel
                                                      : 0;
  const vsk_handle entry = w.vsk_import_file(FEngine.Doc(), disk.constData(),
                                             enginePath.constData(), method, level);
  if (entry == 0) Fail(file.Where, QStringLiteral("cannot store the file"));
  if (!file.Hint.isEmpty()) {
    const QByteArray hint = file.Hint.toUtf8();
    if (w.vsk_entry_sethint(entry, hint.constData()) <= 0)
      Fail(file.Where, QStringLiteral("cannot set the comment"));
  }
  if (file.AppAttr != 0 && w.vsk_entry_setappattr(entry, file.AppAttr) <= 0)
    Fail(file.Where, QStringLiteral("cannot set the application attributes"));
  SetExtras(entry, file.Extras, file.Where);
  SetTimes(entry, file.Created ? file.Created : DiskTime(file, true),
           file.Modified ? file.Modified : DiskTime(file, false), file.Where);
  if (file.Removed && w.vsk_mark_removed(FEngine.Doc(), enginePath.constData(), 1) <= 0)
    Fail(file.Where, QStringLiteral("cannot mark the file removed"));
  ++FSummary.Files;
  FSummary.Bytes += w.vsk_file_getsize(entry, VSK_SIZE_STORED);
  if (FProgress) FProgress->Step(bytes);
}

// Also lists the Markdown files in the order WriteItem stores them.
void TDocumentWriter::MapMarkdownItems(const QList<__TPlanItem> &items, const QString &parentPath) {
  for (const __TPlanItem &item : items) {
    const QString path = parentPath + item.Name + QLatin1Char('\\');
    for (const __TPlanFile &file : item.Files)
      if (file.Source == __TPlanFile::Markdown) FMarkdownFiles.push_back(&file);
    if (!item.Where.isEmpty() && QFileInfo(item.Where).isDir())
      FItemOfDiskPath.insert(QDir::cleanPath(QFileInfo(item.Where).absoluteFilePath()), path);
    for (const __TPlanFile &file : item.Files)
      if (file.Source == __TPlanFile::Markdown)
        FItemOfDiskPath.insert(QDir::cleanPath(file.DiskPath), path);
    MapMarkdownItems(item.Items, path);
  }
}

// A relative link to a Markdown file or folder of the tree becomes "olvitem:" and the engine
// names of its item joined by "/" (percent-encoded), which the text pane follows in the outline;
// every other destination stays as written.
QString TDocumentWriter::NoteLinkTarget(const QString &markdownFile,
                                        const QString &destination) const {
  const QUrl url(destination);
  if (destination.isEmpty() || destination.startsWith(QLatin1Char('#')) || !url.scheme().isEmpty() ||
      destination.startsWith(QLatin1Char('/')))
    return destination;
  const qsizetype hash = destination.indexOf(QLatin1Char('#'));
  const QString anchor = hash >= 0 ? destination.mid(hash) : QString();
  const QString relative = QUrl::fromPercentEncoding(destination.left(hash).toUtf8());
  const QString target =
      QDir::cleanPath(QFileInfo(markdownFile).absolutePath() + QLatin1Char('/') + relative);
  const auto found = FItemOfDiskPath.constFind(target);
  if (found == FItemOfDiskPath.constEnd()) return destination;
  QStringList names = found.value().mid(TToolEngine::RootPath().size()).split(
      QLatin1Char('\\'), Qt::SkipEmptyParts);
  for (QString &name : names) name = QString::fromLatin1(QUrl::toPercentEncoding(name, " "));
  return QStringLiteral("olvitem:") + names.join(QLatin1Char('/')) + anchor;
}

void TDocumentWriter::RenderAhead() {
  const size_t ahead = std::max(2u, 2 * std::thread::hardware_concurrency());
  while (FRendering.size() < ahead && FNextToRender < FMarkdownFiles.size()) {
    const __TPlanFile *file = FMarkdownFiles[FNextToRender++];
    FRendering.push_back(std::async(std::launch::async, [this, file] { return RenderMarkdown(*file); }));
  }
}

// Runs on worker threads: reads only what Write prepared before the first one started.
QByteArray TDocumentWriter::RenderMarkdown(const __TPlanFile &file) const {
  QFile in(file.DiskPath);
  if (!in.open(QIODevice::ReadOnly))
    throw EOlvToolError(QStringLiteral("%1: cannot read the file: %2").arg(file.Where, in.errorString()));
  const QByteArray markdown = in.readAll();
  const QString folder = QFileInfo(file.DiskPath).absolutePath();
  const auto linkTarget = [&](const QString &destination) {
    return NoteLinkTarget(file.DiskPath, destination);
  };
  // Pictures of the tree are embedded as PNG or JPEG; other formats the toolkit reads are turned
  // into PNG. A picture outside the tree, missing or unreadable, shows its alternative text.
  const auto picture = [&](const QString &source, QByteArray &data, bool &jpeg) {
    constexpr qint64 KMaxPictureBytes = 16 * 1024 * 1024;
    if (source.isEmpty() || !QUrl(source).scheme().isEmpty() || FTreeRoot.isEmpty()) return false;
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') +
                                         QUrl::fromPercentEncoding(source.section(QLatin1Char('#'), 0, 0).toUtf8()));
    if (!path.startsWith(FTreeRoot + QLatin1Char('/'))) return false;
    QFile picture(path);
    if (picture.size() > KMaxPictureBytes || !picture.open(QIODevice::ReadOnly)) return false;
    data = picture.readAll();
    if (data.startsWith("\x89PNG\r\n\x1a\n")) return jpeg = false, true;
    if (data.startsWith("\xff\xd8\xff")) return jpeg = true, true;
    QImage image;
    if (!image.loadFromData(data)) return false;
    data.clear();
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    jpeg = false;
    return image.save(&buffer, "PNG");
  };
  return TMarkdownRtf::Render(markdown, linkTarget, picture);
}

void TDocumentWriter::SetTimes(vsk_handle entry, const std::optional<vsk_time> &created,
                               const std::optional<vsk_time> &modified, const QString &where) {
  const TVSK_DllWrapper &w = FEngine.W();
  if (created && w.vsk_entry_settime(entry, VSK_TIME_CREATED, &*created) <= 0)
    Fail(where, QStringLiteral("cannot set the creation time"));
  if (modified && w.vsk_entry_settime(entry, VSK_TIME_MODIFIED, &*modified) <= 0)
    Fail(where, QStringLiteral("cannot set the modification time"));
}

void TDocumentWriter::SetExtras(vsk_handle entry, const QList<int32_t> &extras,
                                const QString &where) {
  for (int32_t value : extras)
    if (FEngine.W().vsk_entry_addextra(entry, value) < 0)
      Fail(where, QStringLiteral("cannot set the extra number %1").arg(value));
}

// One staged file at a time: the engine has copied it before the next one is written.
QString TDocumentWriter::StageInline(const QByteArray &content) {
  if (!FStaging) {
    FStaging = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/olvtool-XXXXXX"));
    if (!FStaging->isValid())
      throw EOlvToolError(QStringLiteral("cannot make a temporary folder: %1")
                              .arg(FStaging->errorString()));
    TPendingFile::SetScratch(FStaging->filePath(QStringLiteral("staged")), FStaging->path());
  }
  const QString path = FStaging->filePath(QStringLiteral("staged"));
  // A fresh file each time: truncating the last one would make the file system write it out.
  QFile::remove(path);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
    throw EOlvToolError(QStringLiteral("%1: cannot write: %2").arg(path, file.errorString()));
  file.close();
  return path;
}

QByteArray TDocumentWriter::LinkText(const QString &diskPath) {
  struct statx st {};
  const QByteArray name = QFile::encodeName(diskPath);
  if (statx(AT_FDCWD, name.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
    throw EOlvToolError(QStringLiteral("cannot read the linked file '%1'").arg(diskPath));
  uint32_t attributes = KAttrArchive;
  if (!(st.stx_mode & S_IWUSR)) attributes |= KAttrReadOnly;
  if (QFileInfo(diskPath).fileName().startsWith(QLatin1Char('.'))) attributes |= KAttrHidden;
  const uint64_t created = FileTime((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime);
  const uint64_t accessed = FileTime(st.stx_atime);
  const uint64_t written = FileTime(st.stx_mtime);
  const uint64_t size = st.stx_size;
  const QString info = QStringLiteral("FileInfo=%1,%2,%3,%4,%5,%6,%7,%8,%9")
                           .arg(attributes, 0, 16)
                           .arg(uint32_t(created), 0, 16)
                           .arg(uint32_t(created >> 32), 0, 16)
                           .arg(uint32_t(accessed), 0, 16)
                           .arg(uint32_t(accessed >> 32), 0, 16)
                           .arg(uint32_t(written), 0, 16)
                           .arg(uint32_t(written >> 32), 0, 16)
                           .arg(uint32_t(size >> 32), 0, 16)
                           .arg(uint32_t(size), 0, 16);
  return (QStringLiteral("URL=file://") + QFileInfo(diskPath).absoluteFilePath() +
          QStringLiteral("\r\n") + info + QStringLiteral("\r\n"))
      .toUtf8();
}

void TDocumentWriter::Fail(const QString &where, const QString &what) const {
  throw EOlvToolError(QStringLiteral("%1: %2: %3").arg(where, what, FEngine.LastError()));
}
