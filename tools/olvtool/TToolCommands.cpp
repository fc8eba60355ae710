#include "TToolCommands.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextDocument>
#include <cstdio>
#include <optional>

#include "EMyLocaleException.h"
#include "EOlvToolError.h"
#include "TPackageWriter.h"
#include "__TSelfViewerInfo.h"
#include "TDocumentInspector.h"
#include "TDocumentWriter.h"
#include "TFolderTreeReader.h"
#include "TManifestReader.h"
#include "TPasswordSource.h"
#include "RtfReader.h"
#include "TPendingFile.h"
#include "TToolEngine.h"
#include "TDocumentSearch.h"
#include "EMyLocaleException.h"


namespace {

constexpr int KDone = 0, KFailed = 1, KMisused = 2;

// A misused command line: told with the command's usage line.
class EUsage : public EOlvToolError {
 public:
  using EOlvToolError::EOlvToolError;
};

struct TCommand {
  const char *Name;
  int MinArgs, MaxArgs;
  QStringList Options;  // "--name" takes a value, "--name!" does not
  const char *Help;
};

const TCommand KCommands[] = {
    {"build", 2, 2, {"--manifest", "--pack", "--password-file", "--ask-password!", "--strict!"},
     "usage: olvtool build SRC_DIR OUT.olv\n"
     "       olvtool build --manifest FILE.json OUT.olv\n"
     "\n"
     "Makes a new document OUT.olv. From a folder tree: every folder becomes an item titled\n"
     "with its name; a file note.rtf or note.txt becomes the item's note; every other file an\n"
     "attachment. Of the files of SRC_DIR itself, __folder_linktable.txt and icon bitmaps such\n"
     "as 1A.bmp go to the document's root folder; the others go into a first item named after\n"
     "SRC_DIR. Of names in one folder that differ only in case (index.html, Index.html) the later\n"
     "one is stored with a number (\"Index (2).html\") and a warning. From a manifest: everything a document can hold,\n"
     "as described in tools/olvtool/MANIFEST.md. OUT.olv is written under a temporary name and\n"
     "appears only when complete; an existing OUT.olv is replaced.\n"
     "\n"
     "options:\n"
     "  --manifest FILE.json   build from a manifest instead of a folder tree\n"
     "  --pack METHOD[:LEVEL]  default pack method (stored, deflate, zstd) and level\n"
     "  --password-file FILE   protect the document with the first line of FILE\n"
     "  --ask-password         protect the document with a password typed on the terminal\n"
     "  --strict               refuse names that differ only in case instead of numbering them\n"},
    {"ls", 1, 2, {"--password-file"},
     "usage: olvtool ls DOC [ITEMPATH]\n"
     "\n"
     "Lists the entries of an item (the root folder when ITEMPATH is left out), or one file,\n"
     "one line each, tab-separated: kind (d or f), attributes, application attributes, size,\n"
     "packed size, pack method:level, created, modified, extras, name, comment. ITEMPATH is\n"
     "written with engine names, A/B, or as an engine path \\Organizer\\data\\A\\B\\.\n"
     "\n"
     "options:\n"
     "  --password-file FILE   answer password requests with the lines of FILE\n"},
    {"tree", 1, 1, {"--password-file"},
     "usage: olvtool tree DOC\n"
     "\n"
     "Prints the outline: one item per line, indented two blanks per level, its title, its\n"
     "engine name in brackets where it differs, and the marks (removed), (protected) and\n"
     "(icon N).\n"
     "\n"
     "options:\n"
     "  --password-file FILE   answer password requests with the lines of FILE\n"},
    {"cat", 2, 2, {"--password-file"},
     "usage: olvtool cat DOC FILEPATH\n"
     "\n"
     "Writes the stored bytes of one file to standard output. FILEPATH is A/B/name or an\n"
     "engine path \\Organizer\\data\\A\\B\\name.\n"
     "\n"
     "options:\n"
     "  --password-file FILE   answer password requests with the lines of FILE\n"},
    {"export", 3, 3, {"--password-file", "--removed!"},
     "usage: olvtool export DOC ITEMPATH DIR\n"
     "\n"
     "Writes the files of an item into DIR (made when missing) under their stored names, with\n"
     "their modification times. Names that are not plain file names are skipped with a message.\n"
     "\n"
     "options:\n"
     "  --removed              also export files marked removed\n"
     "  --password-file FILE   answer password requests with the lines of FILE\n"},
    {"info", 1, 1, {"--password-file"},
     "usage: olvtool info DOC\n"
     "\n"
     "Prints the engine's version and the document's statistics.\n"
     "\n"
     "options:\n"
     "  --password-file FILE   answer password requests with the lines of FILE\n"},
    {"toexe", 1, 2, {"--viewer", "--engine"},
     "usage: olvtool toexe DOC [OUT]\n"
     "\n"
     "Makes a self-viewing executable of DOC: the viewer, the engine and the document in one\n"
     "file that opens the document when started. OUT is DOC with the extension .exe when left\n"
     "out. The viewer and the engine are olvview and vsk.so beside olvtool. OUT is written under\n"
     "a temporary name and appears only when complete, with exec bits; an existing OUT is\n"
     "replaced.\n"
     "\n"
     "options:\n"
     "  --viewer FILE          the viewer program to put in (default: olvview beside olvtool)\n"
     "  --engine FILE          the engine library to put in (default: vsk.so beside olvtool)\n"},
    {"find", 2, 2, {"--password-file", "--case!", "--scopes", "--below", "--files!"},
     "usage: olvtool find DOC TEXT [--case] [--scopes title,note,name,body,linked] [--below ITEMPATH]\n"
     "\n"
     "Searches the document as the viewer's found list does and prints one line per matching\n"
     "item, in outline order: its path (A/B), a tab, and the scopes that matched there\n"
     "(title, note, name, body). Exit status 0 with matches, 1 without.\n"
     "\n"
     "options:\n"
     "  --case                 compare with case (otherwise the ASCII letters fold)\n"
     "  --scopes LIST          what to search, comma-separated: title (item titles), note (the\n"
     "                         notes' displayed text), name (file names and comments), body\n"
     "                         (file contents), linked (the outside files of file links);\n"
     "                         all of them by default\n"
     "  --below ITEMPATH       only the items below ITEMPATH\n"
     "  --files                one indented line per matched file\n"
     "  --password-file FILE   answer password requests with the lines of FILE\n"},
    {"text", 1, 1, {},
     "usage: olvtool text FILE\n"
     "\n"
     "Prints the text that the viewer's text pane shows for an RTF or text file on disk.\n"},
};

const TCommand *FindCommand(const QString &name) {
  for (const TCommand &command : KCommands)
    if (name == QLatin1String(command.Name)) return &command;
  return nullptr;
}

void PrintOut(const QString &text) { std::fputs(text.toUtf8().constData(), stdout); }
void PrintError(const QString &text) {
  std::fprintf(stderr, "olvtool: %s\n", text.toUtf8().constData());
}

}  // namespace

QString TToolCommands::Usage() {
  return QStringLiteral(
      "usage: olvtool COMMAND [OPTIONS] ARGUMENTS\n"
      "\n"
      "Creates Arbora documents and looks into them.\n"
      "\n"
      "commands:\n"
      "  build SRC_DIR OUT.olv               make a document from a folder tree\n"
      "  build --manifest FILE.json OUT.olv  make a document from a manifest\n"
      "  ls DOC [ITEMPATH]                   list an item's entries\n"
      "  tree DOC                            print the outline\n"
      "  cat DOC FILEPATH                    write a file's bytes to standard output\n"
      "  export DOC ITEMPATH DIR             write an item's files into a folder\n"
      "  info DOC                            the engine's version and the statistics\n"
      "  toexe DOC [OUT]                      make a self-viewing executable of DOC\n"
      "  find DOC TEXT                       the items that hold a text\n"
      "  text FILE                           the text an RTF file shows\n"
      "\n"
      "olvtool COMMAND --help tells more. Passwords are read from --password-file or asked on\n"
      "the terminal, never taken from the command line.\n"
      "\n"
      "options:\n"
      "  --help      this text\n"
      "  --version   the tool's version\n");
}

QString TToolCommands::CommandHelp(const QString &command) {
  const TCommand *found = FindCommand(command);
  return found ? QString::fromUtf8(found->Help) : QString();
}

TToolCommands::TParsed TToolCommands::Parse(const QString &command, const QStringList &arguments) {
  const TCommand *spec = FindCommand(command);
  TParsed parsed;
  bool optionsEnded = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString &arg = arguments.at(i);
    if (optionsEnded || !arg.startsWith(QLatin1String("--")) || arg == QLatin1String("-")) {
      parsed.Positional << arg;
      continue;
    }
    if (arg == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    if (arg == QLatin1String("--help")) {
      parsed.Help = true;
      continue;
    }
    QString name = arg, value;
    const qsizetype equals = arg.indexOf(QLatin1Char('='));
    if (equals > 0) {
      name = arg.left(equals);
      value = arg.mid(equals + 1);
    }
    if (name == QLatin1String("--password")) {
      throw EUsage(QStringLiteral("passwords are never taken from the command line; use "
                                  "--password-file FILE or type them when asked"));
    }
    if (spec->Options.contains(name + QLatin1Char('!'))) {
      if (equals > 0) throw EUsage(QStringLiteral("%1 takes no value").arg(name));
      parsed.Flags << name;
      continue;
    }
    if (!spec->Options.contains(name))
      throw EUsage(QStringLiteral("%1: unknown option %2").arg(command, name));
    if (equals < 0) {
      if (i + 1 >= arguments.size()) throw EUsage(QStringLiteral("%1 needs a value").arg(name));
      value = arguments.at(++i);
    }
    if (name == QLatin1String("--manifest")) parsed.Manifest = value;
    else if (name == QLatin1String("--password-file")) parsed.PasswordFile = value;
    else if (name == QLatin1String("--pack")) parsed.Pack = value;
    else if (name == QLatin1String("--viewer")) parsed.Viewer = value;
    else if (name == QLatin1String("--engine")) parsed.Engine = value;
    else if (name == QLatin1String("--scopes")) parsed.Scopes = value;
    else if (name == QLatin1String("--below")) parsed.Below = value;
  }
  if (parsed.Help) return parsed;
  const int min = spec->MinArgs - (command == QLatin1String("build") && !parsed.Manifest.isEmpty());
  const int max = spec->MaxArgs - (command == QLatin1String("build") && !parsed.Manifest.isEmpty());
  if (parsed.Positional.size() < min || parsed.Positional.size() > max)
    throw EUsage(parsed.Positional.size() < min ? QStringLiteral("%1: too few arguments").arg(command)
                                                : QStringLiteral("%1: too many arguments").arg(command));
  return parsed;
}

int TToolCommands::Run(const QStringList &arguments) {
  if (arguments.isEmpty()) {
    std::fputs(Usage().toUtf8().constData(), stderr);
    return KMisused;
  }
  const QString &first = arguments.first();
  if (first == QLatin1String("--help") || first == QLatin1String("-h") ||
      first == QLatin1String("help")) {
    const QString help = arguments.size() > 1 ? CommandHelp(arguments.at(1)) : QString();
    PrintOut(help.isEmpty() ? Usage() : help);
    return KDone;
  }
  if (first == QLatin1String("--version")) {
    PrintOut(QStringLiteral("olvtool %1\n").arg(QStringLiteral(OLVTOOL_VERSION)));
    return KDone;
  }
  if (!FindCommand(first)) {
    PrintError(QStringLiteral("unknown command '%1'; olvtool --help lists the commands").arg(first));
    return KMisused;
  }
  TPendingFile::InstallSignalCleanup();
  try {
    const TParsed parsed = Parse(first, arguments.mid(1));
    if (parsed.Help) {
      PrintOut(CommandHelp(first));
      return KDone;
    }
    return Dispatch(first, parsed);
  } catch (const EUsage &e) {
    PrintError(e.Message());
    std::fputs(CommandHelp(first).section(QLatin1Char('\n'), 0, 0).toUtf8().constData(), stderr);
    std::fputs("\n", stderr);
    return KMisused;
  } catch (const EOlvToolError &e) {
    PrintError(e.Message());
    return KFailed;
  } catch (const std::exception &e) {
    PrintError(QString::fromUtf8(e.what()));
    return KFailed;
  }
}

int TToolCommands::Dispatch(const QString &command, const TParsed &parsed) {
  if (command == QLatin1String("build")) return Build(parsed);
  if (command == QLatin1String("text")) return Text(parsed);
  if (command == QLatin1String("toexe")) return ToExe(parsed);
  if (command == QLatin1String("find")) return Find(parsed);
  return Inspect(command, parsed);
}

int TToolCommands::Build(const TParsed &parsed) {
  const bool fromManifest = !parsed.Manifest.isEmpty();
  const bool strict = parsed.Flags.contains(QLatin1String("--strict"));
  QStringList warnings;
  __TBuildPlan plan = fromManifest ? TManifestReader::Read(parsed.Manifest)
                                   : TFolderTreeReader::Read(parsed.Positional.first(),
                                                             parsed.Positional.last(),
                                                             strict ? nullptr : &warnings);
  for (const QString &warning : warnings) PrintError(QStringLiteral("warning: ") + warning);
  const QString out = parsed.Positional.last();
  if (!parsed.Pack.isEmpty()) {
    const QString method = parsed.Pack.section(QLatin1Char(':'), 0, 0);
    plan.PackMethod = TManifestReader::ParsePackMethod(QJsonValue(method));
    bool ok = true;
    plan.PackLevel = 0;  // the method's standard level
    if (parsed.Pack.contains(QLatin1Char(':')))
      plan.PackLevel = parsed.Pack.section(QLatin1Char(':'), 1).toInt(&ok);
    if (plan.PackMethod < 0 || !ok || plan.PackLevel < 0 || plan.PackLevel > 22)
      throw EUsage(QStringLiteral("--pack %1: give stored, deflate or zstd, and a level from 0 "
                                  "to 22, such as zstd:3")
                       .arg(parsed.Pack));
  }
  if (!parsed.PasswordFile.isEmpty()) {
    plan.Password.Kind = __TPlanPassword::FromFile;
    plan.Password.File = parsed.PasswordFile;
  } else if (parsed.Flags.contains(QLatin1String("--ask-password"))) {
    plan.Password.Kind = __TPlanPassword::Ask;
  }
  TToolEngine engine;
  TDocumentWriter(engine).Write(plan, out);
  return KDone;
}

int TToolCommands::Inspect(const QString &command, const TParsed &parsed) {
  TToolEngine engine;
  TPasswordSource passwords(parsed.PasswordFile);
  const QString doc = parsed.Positional.first();
  engine.Open(doc, VSK_MODE_READONLY, &passwords);
  TDocumentInspector inspector(engine, stdout);
  inspector.SetHeader(isatty(fileno(stdout)) != 0);
  if (command == QLatin1String("ls")) {
    inspector.List(parsed.Positional.value(1), true);
  } else if (command == QLatin1String("tree")) {
    inspector.Tree();
  } else if (command == QLatin1String("cat")) {
    inspector.Cat(parsed.Positional.at(1));
  } else if (command == QLatin1String("export")) {
    inspector.Export(parsed.Positional.at(1), parsed.Positional.at(2),
                     parsed.Flags.contains(QLatin1String("--removed")));
  } else {
    inspector.Info();
  }
  std::fflush(stdout);
  return inspector.Problems() == 0 ? KDone : KFailed;
}

int TToolCommands::ToExe(const TParsed &parsed) {
  const QString document = parsed.Positional.first();
  const QString out = parsed.Positional.size() > 1 ? parsed.Positional.at(1)
                                                   : TPackageWriter::DestinationOf(document);
  const QString viewer = parsed.Viewer.isEmpty()
                             ? QDir(QCoreApplication::applicationDirPath()).filePath("olvview")
                             : parsed.Viewer;
  const QString engine = parsed.Engine.isEmpty() ? TToolEngine::DefaultEnginePath() : parsed.Engine;
  for (const QString &input : {viewer, engine, document}) {
    if (!QFileInfo(input).isFile())
      throw EOlvToolError(QStringLiteral("%1: no such file").arg(input));
  }
  __TSelfViewerInfo info;
  if (ReadPackageInfo(viewer, info))
    throw EOlvToolError(QStringLiteral("%1: is itself a self-viewing package; give the bare "
                                       "viewer with --viewer").arg(viewer));
  std::optional<TPackageWriter::TFailure> failure;
  try {
    failure = TPackageWriter::WritePackageFile(viewer, engine, document, out, info);
  } catch (const EMyLocaleException &e) {
    throw EOlvToolError(QStringLiteral("%1: %2 %3").arg(out, e.Message(), e.Parameters()));
  }
  if (failure)
    throw EOlvToolError(QStringLiteral("%1: %2 %3")
                            .arg(out, TPackageWriter::StepMessage(failure->Step), failure->Detail));
  return KDone;
}

int TToolCommands::Text(const TParsed &parsed) {
  QFile file(parsed.Positional.first());
  if (!file.open(QIODevice::ReadOnly))
    throw EOlvToolError(
        QStringLiteral("%1: cannot read: %2").arg(file.fileName(), file.errorString()));
  const QByteArray data = file.readAll();
  file.close();
  if (!data.startsWith("{\\rtf")) {
    // Plain text is printed as it is; anything else is refused rather than shown as noise.
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)decoder.decode(data);
    if (decoder.hasError() || data.contains('\0'))
      throw EOlvToolError(QStringLiteral("%1: neither RTF nor text").arg(file.fileName()));
    if (std::fwrite(data.constData(), 1, size_t(data.size()), stdout) != size_t(data.size()) ||
        std::fflush(stdout) != 0)
      throw EOlvToolError(QStringLiteral("cannot write to the standard output"));
    return KDone;
  }
  QTextDocument document;
  TRtfReader::Read(data, &document);
  const QByteArray text = TRtfReader::DisplayedText(document).toUtf8();
  if (std::fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size()) ||
      std::fflush(stdout) != 0)
    throw EOlvToolError(QStringLiteral("cannot write to the standard output"));
  return KDone;
}

int TToolCommands::Find(const TParsed &parsed) {
  TSearchSettings settings;
  settings.Text = parsed.Positional.at(1);
  if (settings.Text.isEmpty()) throw EUsage(QStringLiteral("find: the text is empty"));
  settings.CaseSensitive = parsed.Flags.contains(QLatin1String("--case"));
  if (!parsed.Scopes.isNull()) {
    settings.Outline = settings.Notes = settings.FileName = settings.FileBody =
        settings.LinkedFile = false;
    for (const QString &scope : parsed.Scopes.split(QLatin1Char(','))) {
      if (scope == QLatin1String("title")) settings.Outline = true;
      else if (scope == QLatin1String("note")) settings.Notes = true;
      else if (scope == QLatin1String("name")) settings.FileName = true;
      else if (scope == QLatin1String("body")) settings.FileBody = true;
      else if (scope == QLatin1String("linked")) settings.LinkedFile = true;
      else
        throw EUsage(QStringLiteral("--scopes: unknown scope '%1'; give title, note, name, body "
                                    "or linked")
                         .arg(scope));
    }
  }
  TToolEngine engine;
  TPasswordSource passwords(parsed.PasswordFile);
  engine.Open(parsed.Positional.first(), VSK_MODE_READONLY, &passwords);
  TDocumentSearch search(&engine.W(), engine.Doc());
  if (!search.Load(false)) engine.Fail(QStringLiteral("cannot read the outline"));
  QTreeWidgetItem *below = nullptr;
  if (!parsed.Below.isNull()) {
    below = search.FindNode(TToolEngine::ItemPathOf(parsed.Below));
    if (!below) throw EOlvToolError(QStringLiteral("%1: no item %2").arg(engine.DocPath(), parsed.Below));
  }
  const QString root = TToolEngine::RootPath();
  auto shown = [&](QString path) {
    if (path.startsWith(root)) path = path.mid(root.size());
    if (path.endsWith(QLatin1Char('\\'))) path.chop(1);
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  };
  try {
    search.Search(settings, below);
  } catch (const EMyLocaleException &e) {
    if (!e.Message().isEmpty()) throw EOlvToolError(e.Message());
    engine.Fail(QStringLiteral("the search stopped at an item that cannot be opened"));
  }
  const bool files = parsed.Flags.contains(QLatin1String("--files"));
  QString out;
  for (const __TFoundNode &hit : search.Hits()) {
    QStringList scopes;
    if (hit.TitleMatched) scopes << QStringLiteral("title");
    if (!hit.Ranges.empty()) scopes << QStringLiteral("note");
    if (hit.FileNameMatched) scopes << QStringLiteral("name");
    if (hit.FileBodyMatched) scopes << QStringLiteral("body");
    out += shown(hit.FoundPath) + QLatin1Char('\t') + scopes.join(QLatin1Char(',')) + QLatin1Char('\n');
    if (files)
      for (const QString &file : hit.Files) out += QStringLiteral("  ") + shown(file) + QLatin1Char('\n');
  }
  const QByteArray bytes = out.toUtf8();
  if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
      std::fflush(stdout) != 0)
    throw EOlvToolError(QStringLiteral("cannot write to the standard output"));
  return search.Hits().empty() ? KFailed : KDone;
}
