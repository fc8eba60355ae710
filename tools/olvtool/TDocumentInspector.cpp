#include "TDocumentInspector.h"

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>

#include "EOlvToolError.h"
#include "TFindEntries.h"
#include "TNameRules.h"
#include "TPendingFile.h"
#include "TToolEngine.h"

namespace {

// The entries of one engine folder, both kinds.
bool Enumerate(const TToolEngine &engine, const QString &path, TFindEntries *entries,
               bool withRemoved,
               int32_t kinds = TFindEntries::CollectFiles | TFindEntries::CollectFolders) {
  entries->Mask = withRemoved ? TFindEntries::KeepAll : TFindEntries::DropRemoved;
  entries->Kinds = kinds;
  const QByteArray enginePath = path.toUtf8();
  return engine.W().vsk_enum_entries(engine.Doc(), enginePath.constData(),
                                     &TFindEntries::EntryCallback, 0, entries) != 0;
}

// The engine's error id of a path that names nothing.
constexpr int32_t KNotFound = 2;

// Hands the stored bytes of file to write, chunk by chunk. What write throws stops the reading
// and is thrown again once the engine has returned. False when the engine fails.
struct TChunkSink {
  const std::function<void(const char *, size_t)> *Write;
  std::exception_ptr Failure;
};

int32_t VSKCALL ChunkToSink(const void *data, int32_t size, void *context) {
  auto *sink = static_cast<TChunkSink *>(context);
  try {
    (*sink->Write)(static_cast<const char *>(data), size_t(size));
    return 1;
  } catch (...) {
    sink->Failure = std::current_exception();
    return 0;
  }
}

bool ReadContent(const TToolEngine &engine, vsk_handle file,
                 const std::function<void(const char *, size_t)> &write) {
  TChunkSink sink{&write, {}};
  const int32_t read = engine.W().vsk_file_readchunks(file, &ChunkToSink, &sink);
  if (sink.Failure) std::rethrow_exception(sink.Failure);
  return read >= 0;
}

// "YYYY-MM-DD hh:mm:ss"; plain snprintf, as a listing formats two for every file.
QByteArray TimeText(const vsk_time &t) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.year,
                                   t.month, t.day, t.hour, t.minute, t.second);
  return QByteArray(text, length);
}

// Text as Escape() shows it, in UTF-8; most names need no escape and are taken as they are.
QByteArray EscapedUtf8(const char *text) {
  const QByteArray bytes(text);
  for (char c : bytes)
    if (c == '\\' || c == '\t' || c == '\n' || c == '\r')
      return TDocumentInspector::Escape(QString::fromUtf8(bytes)).toUtf8();
  return bytes;
}

bool EntryTime(const TToolEngine &engine, vsk_handle entry, int32_t which, vsk_time *out) {
  *out = vsk_time{};
  return engine.W().vsk_entry_gettime(out, entry, which) > 0 && out->year > 0 &&
         out->month >= 1 && out->month <= 12 && out->day >= 1;
}

}  // namespace

TDocumentInspector::TDocumentInspector(TToolEngine &engine, FILE *out)
    : FEngine(engine), FOut(out) {}

QString TDocumentInspector::ShownPath(const QString &itemText, const QString &name) {
  QString item = itemText;
  while (item.endsWith(QLatin1Char('/'))) item.chop(1);
  return item.isEmpty() ? Escape(name) : item + QLatin1Char('/') + Escape(name);
}

QString TDocumentInspector::Escape(const QString &text) {
  QString result;
  result.reserve(text.size());
  for (QChar c : text) {
    switch (c.unicode()) {
      case '\\': result += QLatin1String("\\\\"); break;
      case '\t': result += QLatin1String("\\t"); break;
      case '\n': result += QLatin1String("\\n"); break;
      case '\r': result += QLatin1String("\\r"); break;
      default: result += c;
    }
  }
  return result;
}

QString TDocumentInspector::FormatTime(const vsk_time &t) {
  return QString::fromLatin1(TimeText(t));
}

QString TDocumentInspector::EntryLine(bool isFolder, const QString &path, const QString &name,
                                      const QString &hint, int32_t attr) {
  const TVSK_DllWrapper &w = FEngine.W();
  const QByteArray enginePath = path.toUtf8();
  // A protected item that is not open yet is shown from its parent's listing alone: its line
  // needs no password, and the listing of the parent goes on without one.
  const bool shut = isFolder && w.vsk_isfolder_protected(FEngine.Doc(), enginePath.constData()) &&
                    !w.vsk_isfolder_opened(FEngine.Doc(), enginePath.constData());
  const vsk_handle entry =
      shut       ? 0
      : isFolder ? w.vsk_get_folder(FEngine.Doc(), enginePath.constData(), 0)
                 : w.vsk_get_file(FEngine.Doc(), enginePath.constData(), 0);
  QStringList fields;
  fields << (isFolder ? QStringLiteral("d") : QStringLiteral("f"))
         << QStringLiteral("0x%1").arg(uint32_t(attr), 0, 16);
  if (entry == 0) {
    if (!shut)
      Warn(QStringLiteral("%1: '%2': %3")
               .arg(FEngine.DocPath(), TToolEngine::ShownPathOf(path), FEngine.LastError()));
    fields << QStringLiteral("-") << QStringLiteral("-") << QStringLiteral("-")
           << QStringLiteral("-") << QStringLiteral("-") << QStringLiteral("-")
           << QStringLiteral("-");
  } else {
    fields << QStringLiteral("0x%1").arg(uint32_t(w.vsk_entry_getappattr(entry)), 0, 16);
    if (isFolder) {
      fields << QStringLiteral("-") << QStringLiteral("-") << QStringLiteral("-");
    } else {
      const int32_t method = w.vsk_file_getpackmethod(entry);
      fields << QString::number(w.vsk_file_getsize(entry, VSK_SIZE_STORED))
             << QString::number(w.vsk_file_getsize(entry, VSK_SIZE_PACKED))
             << QStringLiteral("%1:%2")
                    .arg(QString::fromUtf8(w._get_packname(method)))
                    .arg(w.vsk_file_getpacklevel(entry));
    }
    for (int32_t which : {VSK_TIME_CREATED, VSK_TIME_MODIFIED}) {
      vsk_time t;
      fields << (EntryTime(FEngine, entry, which, &t) ? FormatTime(t) : QStringLiteral("-"));
    }
    QStringList extras;
    const int32_t count = w.vsk_entry_getextra_count(entry);
    for (int32_t i = 0; i < count; ++i) extras << QString::number(w.vsk_entry_getextra(entry, i, -1));
    fields << (extras.isEmpty() ? QStringLiteral("-") : extras.join(QLatin1Char(',')));
  }
  fields << Escape(name) << Escape(hint) + (shut ? QStringLiteral("  (protected)") : QString());
  return fields.join(QLatin1Char('\t'));
}

void TDocumentInspector::FailIfProtected(const QString &shown) const {
  const QString advice = FEngine.PasswordAdvice();
  if (!advice.isEmpty())
    throw EOlvToolError(
        QStringLiteral("%1: '%2' is protected: %3").arg(FEngine.DocPath(), shown, advice));
}

void TDocumentInspector::List(const QString &path, bool withRemoved) {
  const TVSK_DllWrapper &w = FEngine.W();
  const QString itemPath = TToolEngine::ItemPathOf(path);
  const QByteArray enginePath = itemPath.toUtf8();
  if (w.vsk_get_folder(FEngine.Doc(), enginePath.constData(), 0) == 0) {
    FailIfProtected(path);
    const QString filePath = TToolEngine::FilePathOf(path);
    const QByteArray engineFile = filePath.toUtf8();
    const vsk_handle file = w.vsk_get_file(FEngine.Doc(), engineFile.constData(), 0);
    if (file == 0 && !path.isEmpty()) FailIfProtected(path);
    if (file == 0 || path.isEmpty())
      throw EOlvToolError(QStringLiteral("%1: no item or file '%2'").arg(FEngine.DocPath(), path));
    Print(EntryLine(false, filePath, QString::fromUtf8(w.vsk_entry_getname(file)),
                    QString::fromUtf8(w.vsk_entry_gethint(file)), w.vsk_entry_getattr(file)));
    return;
  }
  TFindEntries entries;
  // Enumerating entries goes through the files too: an item without folders is spared that.
  if (w.vsk_get_foldercount(FEngine.Doc(), enginePath.constData()) != 0 &&
      !Enumerate(FEngine, itemPath, &entries, withRemoved, TFindEntries::CollectFolders))
    FEngine.Fail(QStringLiteral("cannot list '%1'").arg(path));
  if (FHeader)
    Print(QStringLiteral("kind\tattr\tappattr\tsize\tpacked\tpack\tcreated\tmodified\textras\tname\tcomment"));
  for (size_t i = 0; i < entries.FolderNames.size(); ++i) {
    const QString &name = entries.FolderNames[i].Text;
    Print(EntryLine(true, itemPath + name + QLatin1Char('\\'), name, entries.FolderHints[i].Text,
                    entries.FolderNames[i].Value));
  }
  // The files in one pass of the engine with what their lines show: a per-file round of entry
  // points costs a dozen lookups each, which an item of a million files feels.
  const vsk_handle folder = w.vsk_get_folder(FEngine.Doc(), enginePath.constData(), 0);
  struct TListing {
    TDocumentInspector *Inspector;
    bool WithRemoved;
    std::exception_ptr Failure;
  } listing{this, withRemoved, {}};
  const auto perFile = [](const vsk_file_info *info, void *context) -> int32_t {
    auto *listing = static_cast<TListing *>(context);
    if (!listing->WithRemoved && (info->attr & VSK_ATTR_REMOVED)) return 1;
    try {
      listing->Inspector->Write(listing->Inspector->FileLine(*info));
      return 1;
    } catch (...) {
      listing->Failure = std::current_exception();
      return 0;
    }
  };
  const int32_t listed = folder ? w.vsk_folder_enumfiles(folder, perFile, &listing) : -1;
  if (listing.Failure) std::rethrow_exception(listing.Failure);
  if (listed < 0) FEngine.Fail(QStringLiteral("cannot list '%1'").arg(path));
}

QByteArray TDocumentInspector::FileLine(const vsk_file_info &info) {
  const TVSK_DllWrapper &w = FEngine.W();
  auto time = [](const vsk_time &t) {
    const bool valid = t.year > 0 && t.month >= 1 && t.month <= 12 && t.day >= 1;
    return valid ? TimeText(t) : QByteArray("-");
  };
  QByteArray &packName = FPackNames[info.pack_method];
  if (packName.isNull()) packName = QByteArray(w._get_packname(info.pack_method));
  QByteArray extras;
  const int32_t count = w.vsk_entry_getextra_count(info.file);
  for (int32_t i = 0; i < count; ++i)
    extras += (i ? "," : "") + QByteArray::number(w.vsk_entry_getextra(info.file, i, -1));
  QByteArray line;
  line.reserve(160);
  line += "f\t0x" + QByteArray::number(uint32_t(info.attr), 16) + "\t0x" +
          QByteArray::number(uint32_t(info.app_attr), 16) + '\t' + QByteArray::number(info.size) +
          '\t' + QByteArray::number(info.packed_size) + '\t' + packName + ':' +
          QByteArray::number(info.pack_level) + '\t' + time(info.created) + '\t' +
          time(info.modified) + '\t' + (extras.isEmpty() ? QByteArray("-") : extras) + '\t' +
          EscapedUtf8(info.name) + '\t' + EscapedUtf8(info.hint) + '\n';
  return line;
}

void TDocumentInspector::Tree() {
  const QByteArray root = TToolEngine::RootPath().toUtf8();
  if (FEngine.W().vsk_get_folder(FEngine.Doc(), root.constData(), 0) == 0)
    throw EOlvToolError(
        QStringLiteral("%1: the document holds no outline (no folder \\Organizer\\data\\)")
            .arg(FEngine.DocPath()));
  TreeLevel(TToolEngine::RootPath(), 0);
}

void TDocumentInspector::TreeLevel(const QString &path, int depth) {
  const TVSK_DllWrapper &w = FEngine.W();
  TFindEntries entries;
  entries.Mask = TFindEntries::KeepAll;
  const QByteArray enginePath = path.toUtf8();
  if (w.EnumFolders(FEngine.Doc(), enginePath.constData(), &entries, true, 0) < 0) {
    Warn(QStringLiteral("%1: cannot list '%2': %3")
             .arg(FEngine.DocPath(), TToolEngine::ShownPathOf(path), FEngine.LastError()));
    return;
  }
  for (size_t i = 0; i < entries.FolderNames.size(); ++i) {
    const QString &name = entries.FolderNames[i].Text;
    const QString &title = entries.FolderHints[i].Text;
    const QString childPath = path + name + QLatin1Char('\\');
    const QByteArray child = childPath.toUtf8();
    QString line = QString(depth * 2, QLatin1Char(' ')) +
                   Escape(title.isEmpty() ? QStringLiteral("new item") : title);
    if (name != title) line += QStringLiteral("  [%1]").arg(Escape(name));
    if (entries.FolderNames[i].Value & VSK_ATTR_REMOVED) line += QStringLiteral("  (removed)");
    const bool locked = w.vsk_isfolder_protected(FEngine.Doc(), child.constData()) != 0;
    if (locked) line += QStringLiteral("  (protected)");
    const vsk_handle folder = w.vsk_get_folder(FEngine.Doc(), child.constData(), 0);
    const int32_t icon = folder ? w.vsk_entry_getextra(folder, 0, -1) : -1;
    if (icon >= 0) line += QStringLiteral("  (icon %1)").arg(QString::number(icon, 16).toUpper());
    Print(line);
    TreeLevel(childPath, depth + 1);
  }
}

void TDocumentInspector::Cat(const QString &filePath) {
  const TVSK_DllWrapper &w = FEngine.W();
  const QString path = TToolEngine::FilePathOf(filePath);
  const QByteArray enginePath = path.toUtf8();
  const vsk_handle file = w.vsk_get_file(FEngine.Doc(), enginePath.constData(), 0);
  if (file == 0) {
    FailIfProtected(filePath);
    if (FEngine.W()._error_getid() == KNotFound)
      throw EOlvToolError(QStringLiteral("%1: no file '%2'").arg(FEngine.DocPath(), filePath));
    throw EOlvToolError(QStringLiteral("%1: no file '%2': %3")
                            .arg(FEngine.DocPath(), filePath,
                                 FEngine.LastError(QStringLiteral("not in the document"))));
  }
  // Straight from the engine to the output, never through a file: the content may be one that a
  // password protects.
  if (std::fflush(FOut) != 0) throw EOlvToolError(QStringLiteral("cannot write to the standard output"));
  const int out = fileno(FOut);
  const bool read = ReadContent(FEngine, file, [out](const char *data, size_t size) {
    while (size > 0) {
      const ssize_t written = ::write(out, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0)
        throw EOlvToolError(QStringLiteral("cannot write to the standard output: %1")
                                .arg(QString::fromLocal8Bit(strerror(written < 0 ? errno : EIO))));
      data += written;
      size -= size_t(written);
    }
  });
  if (!read) FEngine.Fail(QStringLiteral("cannot read '%1'").arg(filePath));
}

void TDocumentInspector::Export(const QString &itemPathText, const QString &folder,
                                bool withRemoved) {
  const TVSK_DllWrapper &w = FEngine.W();
  const QString itemPath = TToolEngine::ItemPathOf(itemPathText);
  const QByteArray enginePath = itemPath.toUtf8();
  if (w.vsk_get_folder(FEngine.Doc(), enginePath.constData(), 0) == 0) {
    FailIfProtected(itemPathText);
    throw EOlvToolError(QStringLiteral("%1: no item '%2'").arg(FEngine.DocPath(), itemPathText));
  }
  TFindEntries entries;
  if (!Enumerate(FEngine, itemPath, &entries, withRemoved))
    FEngine.Fail(QStringLiteral("cannot list '%1'").arg(itemPathText));
  if (!QDir().mkpath(folder))
    throw EOlvToolError(QStringLiteral("%1: cannot make the folder").arg(folder));
  for (const TFindEntries::TEntry &entry : entries.FileNames) {
    const QString problem = TNameRules::Problem(entry.Text);
    if (!problem.isEmpty()) {
      Warn(QStringLiteral("%1: %2: not exported, %3")
               .arg(FEngine.DocPath(), ShownPath(itemPathText, entry.Text), problem));
      continue;
    }
    const QByteArray filePath = (itemPath + entry.Text).toUtf8();
    const vsk_handle file = w.vsk_get_file(FEngine.Doc(), filePath.constData(), 0);
    const QString shown = ShownPath(itemPathText, entry.Text);
    const auto tellFailure = [&] {
      Warn(QStringLiteral("%1: %2: cannot export: %3")
               .arg(FEngine.DocPath(), shown, FEngine.LastError()));
    };
    if (file == 0) {
      tellFailure();
      continue;
    }
    // Written by the tool itself beside its destination (see TPendingFile), never staged
    // anywhere else. A file that cannot be written is told and the others go on.
    try {
      TPendingFile pending(QDir(folder).filePath(entry.Text));
      pending.Create();
      if (!ReadContent(FEngine, file, [&pending](const char *data, size_t size) {
            pending.Write(data, size);
          })) {
        tellFailure();
        continue;
      }
      vsk_time t;
      if (EntryTime(FEngine, file, VSK_TIME_MODIFIED, &t))
        pending.SetModified(
            QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second))
                .toSecsSinceEpoch());
      pending.Commit();
    } catch (const EOlvToolError &e) {
      Warn(e.Message());
    }
  }
}

void TDocumentInspector::Info() {
  const TVSK_DllWrapper &w = FEngine.W();
  const vsk_handle doc = FEngine.Doc();
  const uint32_t version = w._get_version();
  int64_t items = 0, files = 0, removed = 0;
  Count(TToolEngine::RootPath(), &items, &files, &removed);
  auto field = [this](const char *name, const QString &value) {
    Print(QStringLiteral("%1\t%2").arg(QLatin1String(name), Escape(value)));
  };
  field("document", FEngine.DocPath());
  field("engine version", QStringLiteral("%1.%2").arg(version >> 16).arg(version & 0xffff));
  field("engine copyright", QString::fromUtf8(w._get_copyright()));
  field("engine contact", QString::fromUtf8(w._get_contactmsg()));
  field("blocks", QString::number(w.vsk_get_blockcount(doc)));
  field("total size", QString::number(w.vsk_get_totalsize(doc)));
  field("fragment size", QString::number(w.vsk_get_fragmentsize(doc)));
  field("stream size", QString::number(w.vsk_get_streamsize(doc)));
  field("items", QString::number(items));
  field("files", QString::number(files));
  field("removed entries", QString::number(removed));
}

void TDocumentInspector::Count(const QString &path, int64_t *items, int64_t *files,
                               int64_t *removed) {
  TFindEntries entries;
  if (!Enumerate(FEngine, path, &entries, true)) return;
  *files += int64_t(entries.FileNames.size());
  for (const TFindEntries::TEntry &file : entries.FileNames)
    if (file.Value & VSK_ATTR_REMOVED) ++*removed;
  for (const TFindEntries::TEntry &folder : entries.FolderNames) {
    ++*items;
    if (folder.Value & VSK_ATTR_REMOVED) ++*removed;
    const QString child = path + folder.Text + QLatin1Char('\\');
    const QByteArray enginePath = child.toUtf8();
    // Counting never asks for passwords: a protected item that is not open is counted alone.
    if (FEngine.W().vsk_isfolder_protected(FEngine.Doc(), enginePath.constData()) &&
        !FEngine.W().vsk_isfolder_opened(FEngine.Doc(), enginePath.constData()))
      continue;
    Count(child, items, files, removed);
  }
}

void TDocumentInspector::Print(const QString &line) { Write(line.toUtf8() + '\n'); }

void TDocumentInspector::Write(const QByteArray &bytes) {
  if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), FOut) != size_t(bytes.size()))
    throw EOlvToolError(QStringLiteral("cannot write to the standard output"));
}

void TDocumentInspector::Warn(const QString &message) {
  ++FProblems;
  std::fprintf(stderr, "olvtool: %s\n", message.toUtf8().constData());
}
