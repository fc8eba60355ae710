#include "__TFolderLinks.h"

#include <QFile>

namespace {

char16_t FoldedUnit(char16_t u) { return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u; }

// The key under which a path is indexed: ASCII letters folded, nothing else changed, so that
// two paths share a key exactly when they are equal without regard to case.
QString FoldedPath(const QString &path) {
  QString folded = path;
  for (QChar &c : folded) c = QChar(FoldedUnit(c.unicode()));
  return folded;
}

bool SamePath(const QString &a, const QString &b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (FoldedUnit(a[i].unicode()) != FoldedUnit(b[i].unicode())) return false;
  }
  return true;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

QByteArrayView Trimmed(QByteArrayView text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.sliced(begin, end - begin);
}

}  // namespace

bool __TFolderLink::Involves(const QString &itemPath) const {
  return SamePath(First, itemPath) || SamePath(Second, itemPath);
}

QString __TFolderLink::OtherEnd(const QString &itemPath) const {
  if (SamePath(First, itemPath)) return Second;
  if (SamePath(Second, itemPath)) return First;
  return QString();
}

void __TFolderLinks::Clear() {
  FLinks.clear();
  FPathIds.clear();
  FLinksOfPath.clear();
  FPairs.clear();
  FModified = false;
}

const __TFolderLink *__TFolderLinks::At(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FLinks[size_t(index)].get();
}

int32_t __TFolderLinks::PathId(const QString &path) const {
  return FPathIds.value(FoldedPath(path), -1);
}

int32_t __TFolderLinks::AddPathId(const QString &path) {
  QString key = FoldedPath(path);
  if (const auto it = FPathIds.constFind(key); it != FPathIds.cend()) return it.value();
  const int32_t fresh = static_cast<int32_t>(FLinksOfPath.size());
  FPathIds.insert(std::move(key), fresh);
  FLinksOfPath.emplace_back();
  return fresh;
}

quint64 __TFolderLinks::PairKey(int32_t a, int32_t b) {
  if (a > b) std::swap(a, b);
  return (quint64(quint32(a)) << 32) | quint32(b);
}

bool __TFolderLinks::Add(const QString &first, const QString &second) {
  if (SamePath(first, second)) return false;
  const int32_t firstId = AddPathId(first);
  const int32_t secondId = AddPathId(second);
  if (FPairs.contains(PairKey(firstId, secondId))) return true;
  const int32_t index = Count();
  FLinks.push_back(std::make_unique<__TFolderLink>(__TFolderLink{first, second}));
  FPairs.insert(PairKey(firstId, secondId));
  FLinksOfPath[size_t(firstId)].push_back(index);
  FLinksOfPath[size_t(secondId)].push_back(index);
  FModified = true;
  return true;
}

bool __TFolderLinks::Contains(const QString &first, const QString &second) const {
  const int32_t firstId = PathId(first);
  const int32_t secondId = PathId(second);
  return firstId >= 0 && secondId >= 0 && FPairs.contains(PairKey(firstId, secondId));
}

int32_t __TFolderLinks::LinksOf(const QString &itemPath, std::vector<int32_t> &indexes) const {
  indexes.clear();
  const int32_t id = PathId(itemPath);
  if (id >= 0) indexes = FLinksOfPath[size_t(id)];
  return static_cast<int32_t>(indexes.size());
}

int32_t __TFolderLinks::CountLinksOf(const QString &itemPath) const {
  const int32_t id = PathId(itemPath);
  return id < 0 ? 0 : static_cast<int32_t>(FLinksOfPath[size_t(id)].size());
}

void __TFolderLinks::ReadLine(QByteArrayView line) {
  line = Trimmed(line);
  const qsizetype separator = line.indexOf(QByteArrayView(Separator));
  if (separator < 0) return;
  const QByteArrayView first = Trimmed(line.first(separator));
  QByteArrayView rest = line.sliced(separator + qsizetype(qstrlen(Separator)));
  const qsizetype next = rest.indexOf(QByteArrayView(Separator));
  if (next >= 0) rest = rest.first(next);
  const QByteArrayView second = Trimmed(rest);
  if (first.isEmpty() || second.isEmpty()) return;
  Add(QString::fromUtf8(first), QString::fromUtf8(second));
}

int32_t __TFolderLinks::LoadFromText(QByteArrayView text) {
  Clear();
  const char *const data = text.data();
  const qsizetype size = text.size();
  qsizetype begin = 0;
  for (qsizetype i = 0; i < size; ++i) {
    const char c = data[i];
    if (c != '\n' && c != '\r') continue;
    ReadLine(text.sliced(begin, i - begin));
    if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  if (begin < size) ReadLine(text.sliced(begin));
  FModified = false;
  return Count();
}

int32_t __TFolderLinks::LoadFromFile(const QString &path) {
  Clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const qint64 size = file.size();
  if (size == 0) return 0;
  // Mapped rather than read: a table of many megabytes is not copied once more.
  if (const uchar *mapped = file.map(0, size)) {
    const int32_t count =
        LoadFromText(QByteArrayView(reinterpret_cast<const char *>(mapped), qsizetype(size)));
    file.unmap(const_cast<uchar *>(mapped));
    return count;
  }
  const QByteArray content = file.readAll();
  if (file.error() != QFileDevice::NoError) return -1;
  return LoadFromText(content);
}
