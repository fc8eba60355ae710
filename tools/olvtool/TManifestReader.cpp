/*
 * Reads a JSON manifest into a build plan, refusing whatever it does not understand instead of
 * guessing. Read parses the text and hands the root object to ReadDocument, which goes through the
 * sections; ReadItem calls itself for child items, and ReadFile handles notes, attachments and
 * root files alike. Alongside the values travels a place such as "items[2].files[0]", which Fail
 * puts into the error text after the manifest's path. Items have to be read before links, because
 * links are looked up among the planned items. Paths in the manifest are taken relative to its own
 * folder, and the files they name are checked at once but not read.
 */
#include "TManifestReader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTime>

#include "EOlvToolError.h"
#include "TNameRules.h"

namespace {

const QString KNoteName = QStringLiteral("_~_~_notes.rtf");
const QString KLinkTableName = QStringLiteral("__folder_linktable.txt");
const QString KRootPath = QStringLiteral("\\Organizer\\data\\");

// Builds the place of a list element: "items[2]" with key "files" and index 0 gives
// "items[2].files[0]", and an empty place gives just "files[0]".
QString Indexed(const QString &where, const char *key, qsizetype index) {
  const QString head = where.isEmpty() ? QString() : where + QLatin1Char('.');
  return head + QStringLiteral("%1[%2]").arg(QLatin1String(key)).arg(index);
}

QString Keyed(const QString &where, const char *key) {
  return where.isEmpty() ? QLatin1String(key) : where + QLatin1Char('.') + QLatin1String(key);
}

// The item path of the items named by a "/"-separated path, with the names as planned.
QString ResolveItemPath(const QList<__TPlanItem> &items, const QString &path) {
  // Empty parts are dropped, so "/A//B/" means the same as "A/B". A path with no parts gives an
  // empty result, which the caller reports as an item not found.
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return {};
  QString result = KRootPath;
  const QList<__TPlanItem> *level = &items;
  for (const QString &part : parts) {
    const __TPlanItem *hit = nullptr;
    // Names are compared folded, and the first match on a level is taken.
    for (const __TPlanItem &item : *level)
      if (TNameRules::Fold(item.Name) == TNameRules::Fold(part)) { hit = &item; break; }
    if (!hit) return {};
    // The planned name goes into the result, not the spelling used in the link, so the table
    // agrees with the names in the plan.
    result += hit->Name + QLatin1Char('\\');
    level = &hit->Items;
  }
  return result;
}

}  // namespace

// The folder is made absolute here, so later lookups do not depend on the current directory.
TManifestReader::TManifestReader(const QString &manifestPath)
    : FPath(manifestPath), FFolder(QFileInfo(manifestPath).absolutePath()) {}

__TBuildPlan TManifestReader::Read(const QString &manifestPath) {
  TManifestReader reader(manifestPath);
  QFile file(manifestPath);
  if (!file.open(QIODevice::ReadOnly))
    throw EOlvToolError(QStringLiteral("%1: cannot read the manifest: %2")
                            .arg(manifestPath, file.errorString()));
  // The raw bytes are kept because the parser reports an error as a byte offset, which
  // LineAndColumn turns into a position a person can find.
  const QByteArray text = file.readAll();
  QJsonParseError error;
  const QJsonDocument json = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError)
    throw EOlvToolError(QStringLiteral("%1: %2: %3")
                            .arg(manifestPath, LineAndColumn(text, error.offset),
                                 error.errorString()));
  if (!json.isObject()) reader.Fail({}, QStringLiteral("the manifest must be a JSON object"));
  __TBuildPlan plan;
  plan.Source = manifestPath;
  reader.ReadDocument(json.object(), plan);
  // Names are checked last, on the whole plan, including the root files made from icons and links.
  TNameRules::CheckPlan(plan);
  return plan;
}

QString TManifestReader::LineAndColumn(const QByteArray &text, int offset) {
  const QByteArray before = text.left(qBound(0, offset, int(text.size())));
  const qsizetype lineStart = before.lastIndexOf('\n') + 1;
  const int line = int(before.count('\n')) + 1;
  const int column = int(QString::fromUtf8(before.mid(lineStart)).size()) + 1;
  return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// Returns false and leaves *out untouched unless the text is a real date and time.
bool TManifestReader::ParseTime(const QString &text, vsk_time *out) {
  static const QRegularExpression pattern(
      QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[T ](\\d{2}):(\\d{2}):(\\d{2})$"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return false;
  int v[6];
  for (int i = 0; i < 6; ++i) v[i] = match.captured(i + 1).toInt();
  // The pattern checks only the digits' layout; this refuses values such as 2023-02-29 or
  // 24:00:00.
  if (!QDate(v[0], v[1], v[2]).isValid() || !QTime(v[3], v[4], v[5]).isValid()) return false;
  *out = vsk_time{uint16_t(v[0]), uint16_t(v[1]), uint16_t(v[2]), 0,
                  uint16_t(v[3]), uint16_t(v[4]), uint16_t(v[5]), 0};
  return true;
}

// Takes a method by number or by name in either case, and returns -1 for anything else, which
// ReadPack turns into an error. A fractional number becomes -1 through toInt's default, and a
// value that is neither number nor text gives an empty name that matches nothing.
int32_t TManifestReader::ParsePackMethod(const QJsonValue &value) {
  if (value.isDouble()) {
    const int n = value.toInt(-1);
    return n >= VSK_PACK_STORED && n <= VSK_PACK_ZSTD ? n : -1;
  }
  const QString name = value.toString().toLower();
  if (name == QLatin1String("stored")) return VSK_PACK_STORED;
  if (name == QLatin1String("deflate")) return VSK_PACK_DEFLATE;
  if (name == QLatin1String("zstd")) return VSK_PACK_ZSTD;
  return -1;
}

void TManifestReader::ReadDocument(const QJsonObject &root, __TBuildPlan &plan) {
  // Checked before any value is read, so a misspelt key stops the build instead of being ignored.
  CheckKeys(root, {"format", "pack", "level", "password", "icons", "links", "root_files", "items"},
            {});
  // The key may be left out. A text "1" is refused, because toInt gives 0 for a value that is not
  // a number.
  if (root.contains(QLatin1String("format")) && root.value(QLatin1String("format")).toInt() != 1)
    Fail(QStringLiteral("format"), QStringLiteral("only format 1 is known"));
  // Here -1 means "not given", as ReadPack leaves its outputs alone when a key is missing.
  int32_t method = -1, level = -1;
  ReadPack(root, {}, &method, &level);
  // A new method without a level must not inherit the plan's default level, which was meant for
  // the default method: "pack" alone sets PackLevel to 0. A "level" alone keeps the plan's method
  // and changes just the level.
  if (method >= 0) {
    plan.PackMethod = method;
    plan.PackLevel = level >= 0 ? level : 0;  // 0: the method's standard level
  } else if (level >= 0) {
    plan.PackLevel = level;
  }
  plan.Password = ReadPassword(root.value(QLatin1String("password")), QStringLiteral("password"));

  const QJsonValue items = root.value(QLatin1String("items"));
  // A missing key gives an empty list, but null counts as present and is refused. The other lists
  // in the manifest follow the same rule.
  if (!items.isUndefined() && !items.isArray())
    Fail(QStringLiteral("items"), QStringLiteral("must be a list of items"));
  const QJsonArray itemList = items.toArray();
  for (qsizetype i = 0; i < itemList.size(); ++i)
    plan.Items.append(ReadItem(itemList.at(i), Indexed({}, "items", i)));

  const QJsonValue rootFiles = root.value(QLatin1String("root_files"));
  if (!rootFiles.isUndefined() && !rootFiles.isArray())
    Fail(QStringLiteral("root_files"), QStringLiteral("must be a list of files"));
  const QJsonArray rootList = rootFiles.toArray();
  for (qsizetype i = 0; i < rootList.size(); ++i) {
    const QString where = Indexed({}, "root_files", i);
    if (!rootList.at(i).isObject()) Fail(where, QStringLiteral("must be an object"));
    plan.RootFiles.append(ReadFile(rootList.at(i).toObject(), where, false));
  }

  const QJsonValue icons = root.value(QLatin1String("icons"));
  if (!icons.isUndefined() && !icons.isArray())
    Fail(QStringLiteral("icons"), QStringLiteral("must be a list of icons"));
  const QJsonArray iconList = icons.toArray();
  // Icons are stored as ordinary files of the root folder, so they share that list with
  // "root_files".
  for (qsizetype i = 0; i < iconList.size(); ++i)
    plan.RootFiles.append(ReadIcon(iconList.at(i), Indexed({}, "icons", i)));

  // Comes after the items, since each end of a link must name one of them.
  ReadLinks(root.value(QLatin1String("links")), plan);
}

// Reads one item and, through its "items", the whole branch below it. The place grows with each
// level, as in "items[0].items[3]".
__TPlanItem TManifestReader::ReadItem(const QJsonValue &value, const QString &where) {
  if (!value.isObject()) Fail(where, QStringLiteral("an item must be an object"));
  const QJsonObject object = value.toObject();
  CheckKeys(object, {"name", "title", "note", "created", "modified", "removed", "icon", "extras",
                     "password", "files", "items"},
            where);
  __TPlanItem item;
  item.Title = Text(object, "title", where);
  // The title stands in for a missing name, but not the other way round: an item with only a name
  // has an empty title. A name given as an empty text is refused below even when there is a title.
  item.Name = object.contains(QLatin1String("name")) ? Text(object, "name", where) : item.Title;
  item.Where = QStringLiteral("%1: %2 ('%3')").arg(FPath, where, item.Title);
  if (item.Name.isEmpty()) Fail(where, QStringLiteral("an item needs a name or a title"));
  item.Created = ReadTime(object, "created", where);
  item.Modified = ReadTime(object, "modified", where);
  item.Removed = Flag(object, "removed", where);
  item.Extras = ReadExtras(object, where);
  item.Password = ReadPassword(object.value(QLatin1String("password")), Keyed(where, "password"));

  const QJsonValue note = object.value(QLatin1String("note"));
  // A note given as a text is short for an object with that "source"; wrapping it lets ReadFile
  // apply the same checks to both forms.
  if (note.isString()) {
    QJsonObject fromDisk;
    fromDisk.insert(QLatin1String("source"), note);
    item.Files.append(ReadFile(fromDisk, Keyed(where, "note"), true));
  } else if (note.isObject()) {
    item.Files.append(ReadFile(note.toObject(), Keyed(where, "note"), true));
  } else if (!note.isUndefined()) {
    Fail(Keyed(where, "note"), QStringLiteral("must be a file path or a file object"));
  }
  // Must run before the attachments are added: at this point the list holds the note or nothing,
  // so the first entry can be renamed without touching an attachment.
  if (!item.Files.isEmpty()) item.Files.first().Name = KNoteName;

  const QJsonValue files = object.value(QLatin1String("files"));
  if (!files.isUndefined() && !files.isArray())
    Fail(Keyed(where, "files"), QStringLiteral("must be a list of files"));
  const QJsonArray fileList = files.toArray();
  for (qsizetype i = 0; i < fileList.size(); ++i) {
    const QString fileWhere = Indexed(where, "files", i);
    if (!fileList.at(i).isObject()) Fail(fileWhere, QStringLiteral("must be an object"));
    item.Files.append(ReadFile(fileList.at(i).toObject(), fileWhere, false));
  }

  const QJsonValue children = object.value(QLatin1String("items"));
  if (!children.isUndefined() && !children.isArray())
    Fail(Keyed(where, "items"), QStringLiteral("must be a list of items"));
  const QJsonArray childList = children.toArray();
  for (qsizetype i = 0; i < childList.size(); ++i)
    item.Items.append(ReadItem(childList.at(i), Indexed(where, "items", i)));
  return item;
}

// Reads a file object. With nameless set, which is the case for notes, "name" is an unknown key
// and Name stays empty for ReadItem to fill in.
__TPlanFile TManifestReader::ReadFile(const QJsonObject &object, const QString &where,
                                      bool nameless) {
  QStringList known = {"source", "text", "link", "hint", "created", "modified", "pack", "level",
                       "appattr", "removed", "extras"};
  if (!nameless) known.append(QStringLiteral("name"));
  CheckKeys(object, known, where);
  __TPlanFile file;
  // Counts the origins given, so that both none and several are refused, rather than one quietly
  // winning over another.
  const int sources = int(object.contains(QLatin1String("source"))) +
                      int(object.contains(QLatin1String("text"))) +
                      int(object.contains(QLatin1String("link")));
  if (sources != 1)
    Fail(where, QStringLiteral("a file needs exactly one of \"source\", \"text\" and \"link\""));
  if (object.contains(QLatin1String("source"))) {
    file.Source = __TPlanFile::Disk;
    file.DiskPath = DiskPath(object.value(QLatin1String("source")), Keyed(where, "source"), true);
  } else if (object.contains(QLatin1String("link"))) {
    file.Source = __TPlanFile::Link;
    // The target of a link must exist and be readable while the manifest is read, just like a file
    // to be stored.
    file.DiskPath = DiskPath(object.value(QLatin1String("link")), Keyed(where, "link"), true);
  } else {
    file.Source = __TPlanFile::Inline;
    file.Text = Text(object, "text", where).toUtf8();
  }
  if (!nameless) {
    // Files from disk and links default to the file name of their path. Inline text has no path to
    // take a name from, so it needs one, and an explicit empty name is refused too.
    file.Name = object.contains(QLatin1String("name"))
                    ? Text(object, "name", where)
                    : (file.Source == __TPlanFile::Inline ? QString()
                                                          : QFileInfo(file.DiskPath).fileName());
    if (file.Name.isEmpty()) Fail(where, QStringLiteral("a file from \"text\" needs a name"));
  }
  file.Where = QStringLiteral("%1: %2 ('%3')").arg(FPath, where, nameless ? KNoteName : file.Name);
  file.Hint = Text(object, "hint", where);
  file.Created = ReadTime(object, "created", where);
  file.Modified = ReadTime(object, "modified", where);
  // Missing keys leave the plan file's own defaults in place.
  ReadPack(object, where, &file.PackMethod, &file.PackLevel);
  const QJsonValue appAttr = object.value(QLatin1String("appattr"));
  if (!appAttr.isUndefined()) {
    // toInteger gives 0 for a fraction, so 1.5 is compared with 0 and refused.
    if (!appAttr.isDouble() || appAttr.toDouble() != double(appAttr.toInteger()))
      Fail(Keyed(where, "appattr"), QStringLiteral("must be a whole number"));
    file.AppAttr = int32_t(appAttr.toInteger());
  }
  // Set after "appattr" is read and with an or, so the link flag is added to the bits given there
  // and cannot be lost to them.
  if (file.Source == __TPlanFile::Link) file.AppAttr |= VSK_APPATTR_LINKED_FILE;
  file.Removed = Flag(object, "removed", where);
  file.Extras = ReadExtras(object, where);
  return file;
}

__TPlanFile TManifestReader::ReadIcon(const QJsonValue &value, const QString &where) {
  if (!value.isObject()) Fail(where, QStringLiteral("an icon must be an object"));
  const QJsonObject object = value.toObject();
  CheckKeys(object, {"number", "source"}, where);
  QJsonObject iconItem;
  // The number is wrapped as an "icon" key so that ReadExtras accepts the same forms: 26 and "1A"
  // both lead to "1A.bmp". If "number" is missing, inserting the undefined value adds no key, the
  // list comes back empty and the next check reports it.
  iconItem.insert(QLatin1String("icon"), object.value(QLatin1String("number")));
  const QList<int32_t> number = ReadExtras(iconItem, where);
  if (number.isEmpty()) Fail(where, QStringLiteral("an icon needs a \"number\""));
  __TPlanFile file;
  file.Name = QString::number(uint32_t(number.first()), 16).toUpper() + QStringLiteral(".bmp");
  file.Source = __TPlanFile::Disk;
  file.DiskPath = DiskPath(object.value(QLatin1String("source")), Keyed(where, "source"), true);
  file.Where = QStringLiteral("%1: %2 ('%3')").arg(FPath, where, file.Name);
  return file;
}

// Records where the password will come from, not the password. A missing key gives the default
// password entry, while null or any extra key beside "file" is an error.
__TPlanPassword TManifestReader::ReadPassword(const QJsonValue &value, const QString &where) {
  __TPlanPassword password;
  if (value.isUndefined()) return password;
  if (value.isString() && value.toString() == QLatin1String("ask")) {
    password.Kind = __TPlanPassword::Ask;
    return password;
  }
  const QJsonObject object = value.toObject();
  if (!value.isObject() || object.size() != 1 || !object.contains(QLatin1String("file")))
    Fail(where, QStringLiteral("must be \"ask\" or {\"file\": PATH}; a password itself is "
                               "never written into a manifest"));
  password.Kind = __TPlanPassword::FromFile;
  // The password file is checked for being there and readable, but its contents are not read here.
  password.File = DiskPath(object.value(QLatin1String("file")), Keyed(where, "file"), true);
  return password;
}

void TManifestReader::ReadLinks(const QJsonValue &value, __TBuildPlan &plan) {
  // Without the key no table is made, whereas an empty list still adds an empty table file.
  if (value.isUndefined()) return;
  if (!value.isArray()) Fail(QStringLiteral("links"), QStringLiteral("must be a list of pairs"));
  QByteArray table;
  const QJsonArray links = value.toArray();
  for (qsizetype i = 0; i < links.size(); ++i) {
    const QString where = Indexed({}, "links", i);
    const QJsonArray pair = links.at(i).toArray();
    // The type of the value is tested as well as the size, since toArray turns a value of another
    // type into an empty array.
    if (!links.at(i).isArray() || pair.size() != 2 || !pair.at(0).isString() ||
        !pair.at(1).isString())
      Fail(where, QStringLiteral("a link must be a pair of item paths such as [\"A/B\", \"C\"]"));
    QString ends[2];
    for (int end = 0; end < 2; ++end) {
      ends[end] = ResolveItemPath(plan.Items, pair.at(end).toString());
      if (ends[end].isEmpty())
        Fail(where, QStringLiteral("no item '%1'").arg(pair.at(end).toString()));
    }
    table += (ends[0] + QStringLiteral("<::>") + ends[1] + QStringLiteral("\r\n")).toUtf8();
  }
  __TPlanFile file;
  file.Name = KLinkTableName;
  file.Source = __TPlanFile::Inline;
  file.Text = table;
  file.Where = QStringLiteral("%1: links").arg(FPath);
  plan.RootFiles.append(file);
}

// Returns the numbers of "extras", or a list of one for "icon", which is a shorter way to write
// the same thing. With neither key the list is empty.
QList<int32_t> TManifestReader::ReadExtras(const QJsonObject &object, const QString &where) {
  const bool hasIcon = object.contains(QLatin1String("icon"));
  const bool hasExtras = object.contains(QLatin1String("extras"));
  if (hasIcon && hasExtras)
    Fail(where, QStringLiteral("give either \"icon\" or \"extras\", not both"));
  QJsonArray values;
  if (hasIcon) values.append(object.value(QLatin1String("icon")));
  if (hasExtras) {
    if (!object.value(QLatin1String("extras")).isArray())
      Fail(Keyed(where, "extras"), QStringLiteral("must be a list of numbers"));
    values = object.value(QLatin1String("extras")).toArray();
  }
  QList<int32_t> extras;
  for (const QJsonValue &v : values) {
    bool ok = false;
    qint64 n = -1;
    if (v.isDouble() && v.toDouble() == double(v.toInteger())) {
      n = v.toInteger();
      // Only whole numbers get here; for a fraction n stays -1 and ok stays false.
      ok = true;
    } else if (v.isString() && hasIcon) {
      // A text is read as hexadecimal and only for an icon, so "10" means 16 while the number 10
      // means 10.
      static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
      ok = hex.match(v.toString()).hasMatch();
      // The value is held in 64 bits until the range check, so "80000000" is seen as 2147483648
      // and refused instead of turning negative.
      if (ok) n = qint64(v.toString().toUInt(nullptr, 16));
    }
    if (!ok || n < 0 || n > 0x7fffffff)
      Fail(Keyed(where, hasIcon ? "icon" : "extras"),
           QStringLiteral("must be a number from 0 to 2147483647 (an icon may be written in "
                          "hexadecimal as a text)"));
    extras.append(int32_t(n));
  }
  return extras;
}

// A missing key gives no value, which keeps "not given" apart from a time that was written
// wrongly; the latter is an error.
std::optional<vsk_time> TManifestReader::ReadTime(const QJsonObject &object, const char *key,
                                                  const QString &where) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (value.isUndefined()) return std::nullopt;
  vsk_time time{};
  if (!value.isString() || !ParseTime(value.toString(), &time))
    Fail(Keyed(where, key), QStringLiteral("must be a local time \"YYYY-MM-DD HH:MM:SS\""));
  return time;
}

// Writes to *method and *level only when their keys are present, so callers must set both to their
// defaults beforehand.
void TManifestReader::ReadPack(const QJsonObject &object, const QString &where, int32_t *method,
                               int32_t *level) {
  const QJsonValue pack = object.value(QLatin1String("pack"));
  if (!pack.isUndefined()) {
    *method = ParsePackMethod(pack);
    if (*method < 0)
      Fail(Keyed(where, "pack"), QStringLiteral("must be \"stored\", \"deflate\" or \"zstd\""));
  }
  const QJsonValue packLevel = object.value(QLatin1String("level"));
  if (!packLevel.isUndefined()) {
    *level = packLevel.toInt(-1);
    // A fraction or a text has already become -1 through toInt's default and fails here along with
    // numbers out of range.
    if (!packLevel.isDouble() || *level < 0 || *level > 22)
      Fail(Keyed(where, "level"), QStringLiteral("must be a number from 0 to 22"));
  }
}

// Resolves a path against the manifest's folder: "notes/a.rtf" in a manifest under /work gives
// /work/notes/a.rtf, and an absolute path is kept. The separate tests give each cause its own
// message, and a failure stops the reading before a plan is returned.
QString TManifestReader::DiskPath(const QJsonValue &value, const QString &where, bool mustBeFile) {
  if (!value.isString() || value.toString().isEmpty())
    Fail(where, QStringLiteral("must be a file path"));
  const QString path = QDir(FFolder).absoluteFilePath(value.toString());
  const QFileInfo info(path);
  if (!info.exists()) Fail(where, QStringLiteral("no such file '%1'").arg(path));
  if (mustBeFile && !info.isFile()) Fail(where, QStringLiteral("'%1' is not a file").arg(path));
  if (!info.isReadable()) Fail(where, QStringLiteral("cannot read '%1'").arg(path));
  return QDir::cleanPath(path);
}

// A missing key and an empty text give the same empty result; callers that must tell them apart
// ask the object first. Numbers are not converted to text.
QString TManifestReader::Text(const QJsonObject &object, const char *key, const QString &where) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (value.isUndefined()) return {};
  if (!value.isString()) Fail(Keyed(where, key), QStringLiteral("must be a text"));
  return value.toString();
}

// A missing key means false. Only JSON's true and false are accepted, so 0, 1 and "true" are
// errors.
bool TManifestReader::Flag(const QJsonObject &object, const char *key, const QString &where) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (value.isUndefined()) return false;
  if (!value.isBool()) Fail(Keyed(where, key), QStringLiteral("must be true or false"));
  return value.toBool();
}

// Keys are compared with their case, so "Title" is as unknown as "titel".
void TManifestReader::CheckKeys(const QJsonObject &object, const QStringList &known,
                                const QString &where) {
  for (auto it = object.begin(); it != object.end(); ++it)
    if (!known.contains(it.key()))
      Fail(where, QStringLiteral("unknown key \"%1\"").arg(it.key()));
}

// Throws and does not return, which the checks above rely on: they carry on without a return of
// their own. A message reads like "m.json: items[2].files[0]: must be an object", or without the
// middle part when the place is empty.
void TManifestReader::Fail(const QString &where, const QString &message) const {
  throw EOlvToolError(where.isEmpty() ? FPath + QStringLiteral(": ") + message
                                      : QStringLiteral("%1: %2: %3").arg(FPath, where, message));
}
