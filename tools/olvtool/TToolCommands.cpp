/*
 * Turns the tool's command line into work and an exit status. Run answers help and version itself,
 * looks the command up in a static table, and has Parse sort the remaining arguments by that
 * command's entry. The parsed result then goes either to ToExe, which packs viewer, engine and
 * document into one file, or to a module loaded at run time that handles the other commands.
 * Guarded wraps Parse and ToExe and turns their exceptions into a message and a status, so those
 * two report errors by throwing.
 */
#include "TToolCommands.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

#include <cstdio>
#include <optional>

#include "EMyLocaleException.h"
#include "EOlvToolError.h"
#include "TPackageWriter.h"
#include "TToolPaths.h"
#include "__TSelfViewerInfo.h"


namespace {

constexpr int KDone = TToolCommands::KDone, KFailed = TToolCommands::KFailed,
              KMisused = TToolCommands::KMisused;
using EUsage = TToolCommands::EUsage;

struct TCommand {
  const char *Name;
  // Only positional arguments count here, not options or their values. Parse lowers both numbers
  // by one for a build from a manifest.
  int MinArgs, MaxArgs;
  QStringList Options;  // "--name" takes a value, "--name!" does not
  // The first line must be a usage line that makes sense alone, because Guarded prints just that
  // line after a misuse.
  const char *Help;
};

// The table drives lookup, option checking, argument counts and help. Listing an option that takes
// a value is not enough to make it work: Parse also needs a branch that stores the value, or it is
// accepted and then dropped. Options without a value need no branch, since they land in Flags
// under their own name.
const TCommand KCommands[] = {
    {"build", 2, 2, {"--manifest", "--pack", "--password-file", "--ask-password!", "--strict!",
               "--no-markdown!"},
     "usage: olvtool build SRC_DIR OUT.olv\n"
     "       olvtool build --manifest FILE.json OUT.olv\n"
     "\n"
     "Makes a new document OUT.olv. From a folder tree: every folder becomes an item titled\n"
     "with its name; a file note.rtf or note.txt becomes the item's note; every other file an\n"
     "attachment. Of the files of SRC_DIR itself, __folder_linktable.txt and icon bitmaps such\n"
     "as 1A.bmp go to the document's root folder; the others go into a first item named after\n"
     "SRC_DIR. Of names in one folder that differ only in case (index.html, Index.html) the later\n"
     "one is stored with a number (\"Index (2).html\") and a warning; the document records the\n"
     "renaming, so that the viewer still finds the file by its own name. A Markdown file (.md,\n"
     ".markdown) becomes an item whose note is the Markdown rendered, titled with its first\n"
     "heading; a folder's README.md or index.md becomes the folder's note. On a terminal a\n"
     "long build shows its progress and ends with a summary. From a manifest: everything a\n"
     "document can hold, as described in tools/olvtool/MANIFEST.md. OUT.olv is written under a\n"
     "temporary name and appears only when complete; an existing OUT.olv is replaced.\n"
     "\n"
     "options:\n"
     "  --manifest FILE.json   build from a manifest instead of a folder tree\n"
     "  --pack METHOD[:LEVEL]  default pack method (stored, deflate, zstd) and level\n"
     "  --password-file FILE   protect the document with the first line of FILE\n"
     "  --ask-password         protect the document with a password typed on the terminal\n"
     "  --strict               refuse names that differ only in case instead of numbering them\n"
     "  --no-markdown          store Markdown files as plain attachments\n"},
    {"ls", 1, 2, {"--password-file"},
     "usage: olvtool ls DOC [ITEMPATH]\n"
     "\n"
     "Lists the entries of an item (the root folder when ITEMPATH is left out), or one file,\n"
     "one line each, tab-separated: kind (d or f), attributes, application attributes, size,\n"
     "packed size, pack method:level, created, modified, extras, name, comment. ITEMPATH is\n"
     "written with engine names, A/B, or as an engine path \\Organizer\\data\\A\\B\\.\n"
     "A protected item that is not open is listed without asking its password: \"-\" for what\n"
     "only the password shows, and \"(protected)\" after its comment.\n"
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

// The comparison is exact, case included. The result points into the static table, so it stays
// valid for the whole run, and it is null for an unknown name.
const TCommand *FindCommand(const QString &name) {
  for (const TCommand &command : KCommands)
    if (name == QLatin1String(command.Name)) return &command;
  return nullptr;
}

}  // namespace

// Adds no line break, so the text must bring its own; PrintError, by contrast, adds both the
// tool's name in front and the line break.
void TToolCommands::PrintOut(const QString &text) {
  std::fputs(text.toUtf8().constData(), stdout);
}

void TToolCommands::PrintError(const QString &text) {
  std::fprintf(stderr, "olvtool: %s\n", text.toUtf8().constData());
}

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

// An unknown command gives an empty text, which Run takes as the sign to print the general usage
// instead.
QString TToolCommands::CommandHelp(const QString &command) {
  const TCommand *found = FindCommand(command);
  return found ? QString::fromUtf8(found->Help) : QString();
}

// The command must be in the table, because its entry is used without a null check; Run makes sure
// of that first. As an example, the arguments "a.olv word --scopes=title --case" of find give the
// positionals "a.olv" and "word", the scopes "title" and the flag "--case". Options and
// positionals may be mixed in any order. Throws EUsage for a misuse.
TToolCommands::TParsed TToolCommands::Parse(const QString &command, const QStringList &arguments) {
  const TCommand *spec = FindCommand(command);
  TParsed parsed;
  bool optionsEnded = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString &arg = arguments.at(i);
    // Whatever does not start with two dashes is positional, so a lone "-" or a name such as "-x"
    // is passed on as an argument and not refused as an option.
    if (optionsEnded || !arg.startsWith(QLatin1String("--")) || arg == QLatin1String("-")) {
      parsed.Positional << arg;
      continue;
    }
    // The marker itself is dropped, and everything behind it is positional, which is how a file
    // whose name begins with two dashes can be given.
    if (arg == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    // Parsing goes on after this, so a wrong option elsewhere on the line is still reported
    // instead of the help.
    if (arg == QLatin1String("--help")) {
      parsed.Help = true;
      continue;
    }
    QString name = arg, value;
    // The split is at the first equals sign, so "--below=A=B" gives the name "--below" and the
    // value "A=B". Since the argument starts with dashes, the position is never 0, and -1 means
    // that no value was attached.
    const qsizetype equals = arg.indexOf(QLatin1Char('='));
    if (equals > 0) {
      name = arg.left(equals);
      value = arg.mid(equals + 1);
    }
    // Tested before the table so that every command explains itself here instead of reporting an
    // unknown option. The message leaves out the value that was typed.
    if (name == QLatin1String("--password")) {
      throw EUsage(QStringLiteral("passwords are never taken from the command line; use "
                                  "--password-file FILE or type them when asked"));
    }
    // A flag is stored in the table with a trailing exclamation mark, so "--case" is looked up as
    // "--case!". The mark is not carried into Flags.
    if (spec->Options.contains(name + QLatin1Char('!'))) {
      if (equals > 0) throw EUsage(QStringLiteral("%1 takes no value").arg(name));
      parsed.Flags << name;
      continue;
    }
    if (!spec->Options.contains(name))
      throw EUsage(QStringLiteral("%1: unknown option %2").arg(command, name));
    // Without an equals sign the next argument is the value whatever it looks like: "--pack
    // --strict" makes "--strict" the pack method. Advancing i here keeps the loop from reading
    // that argument again. A value attached as "--pack=" is empty but counts as given, so nothing
    // further is consumed.
    if (equals < 0) {
      if (i + 1 >= arguments.size()) throw EUsage(QStringLiteral("%1 needs a value").arg(name));
      value = arguments.at(++i);
    }
    // A repeated option overwrites the earlier value, so the last one counts.
    if (name == QLatin1String("--manifest")) parsed.Manifest = value;
    else if (name == QLatin1String("--password-file")) parsed.PasswordFile = value;
    else if (name == QLatin1String("--pack")) parsed.Pack = value;
    else if (name == QLatin1String("--viewer")) parsed.Viewer = value;
    else if (name == QLatin1String("--engine")) parsed.Engine = value;
    else if (name == QLatin1String("--scopes")) parsed.Scopes = value;
    else if (name == QLatin1String("--below")) parsed.Below = value;
  }
  // Help is returned before the counts are checked, so "olvtool cat --help" works without a
  // document.
  if (parsed.Help) return parsed;
  // The bracket is a bool that counts as 1 or 0. With a manifest, build needs 2 - 1 = 1 argument,
  // the output alone, as the manifest stands in for the source folder. An empty manifest value
  // leaves the count at 2.
  const int min = spec->MinArgs - (command == QLatin1String("build") && !parsed.Manifest.isEmpty());
  const int max = spec->MaxArgs - (command == QLatin1String("build") && !parsed.Manifest.isEmpty());
  if (parsed.Positional.size() < min || parsed.Positional.size() > max)
    throw EUsage(parsed.Positional.size() < min ? QStringLiteral("%1: too few arguments").arg(command)
                                                : QStringLiteral("%1: too many arguments").arg(command));
  return parsed;
}

// The result is the exit status of the tool. Help that was asked for goes to standard output with
// KDone, while a call without arguments prints the same usage to standard error with KMisused.
int TToolCommands::Run(const QStringList &arguments) {
  if (arguments.isEmpty()) {
    std::fputs(Usage().toUtf8().constData(), stderr);
    return KMisused;
  }
  const QString &first = arguments.first();
  if (first == QLatin1String("--help") || first == QLatin1String("-h") ||
      first == QLatin1String("help")) {
    // "help ls" and "--help ls" print the help of ls. An unknown name after help falls back to the
    // general usage and still counts as done.
    const QString help = arguments.size() > 1 ? CommandHelp(arguments.at(1)) : QString();
    PrintOut(help.isEmpty() ? Usage() : help);
    return KDone;
  }
  if (first == QLatin1String("--version")) {
    // OLVTOOL_VERSION has to be defined as a string literal, because QStringLiteral works on
    // literals only.
    PrintOut(QStringLiteral("olvtool %1\n").arg(QStringLiteral(OLVTOOL_VERSION)));
    return KDone;
  }
  // This must come before Parse, which relies on the command having a table entry.
  if (!FindCommand(first)) {
    PrintError(QStringLiteral("unknown command '%1'; olvtool --help lists the commands").arg(first));
    return KMisused;
  }
  TParsed parsed;
  // The parse result leaves the lambda by reference, and the lambda's own value is only the
  // status. Any status other than KDone means that Parse threw and the message is already printed,
  // so nothing else is reported here.
  if (const int status = Guarded(first, [&] {
        parsed = Parse(first, arguments.mid(1));
        return KDone;
      });
      status != KDone)
    return status;
  if (parsed.Help) {
    PrintOut(CommandHelp(first));
    return KDone;
  }
  if (first == QLatin1String("toexe")) return Guarded(first, [&] { return ToExe(parsed); });
  return RunDocumentCommand(first, parsed);
}

// A misuse prints its message and the command's usage line and gives KMisused; the tool's own
// errors and standard exceptions print a message and give KFailed. When nothing is thrown, the
// status of work passes through unchanged.
int TToolCommands::Guarded(const QString &command, const std::function<int()> &work) {
  try {
    return work();
  } catch (const EUsage &e) {
    PrintError(e.Message());
    // Section 0 to 0 is the text before the first line break, without the break, hence the
    // separate one printed next.
    std::fputs(CommandHelp(command).section(QLatin1Char('\n'), 0, 0).toUtf8().constData(), stderr);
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

int TToolCommands::RunDocumentCommand(const QString &command, const TParsed &parsed) {
  // The commands that read documents need the engine binding, the rich-text reader and the
  // search, which bring the GUI libraries; they live in a module beside the tool so that toexe,
  // help and version start without loading them.
  const QString path = TToolPaths::BesideTool(QLatin1String(DocumentCommandsModule));
  // RTLD_NOW resolves the module's symbols at once, so a library that does not fit is reported
  // here and not in the middle of a command. RTLD_LOCAL keeps the module's symbols out of the
  // lookup for libraries loaded later.
  void *module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    PrintError(QStringLiteral("cannot load %1: %2").arg(path, QString::fromLocal8Bit(::dlerror())));
    return KFailed;
  }
  using TEntry = int (*)(const QString *, const TParsed *);
  // The lookup goes by name only and cannot check the type. The entry function must keep exactly
  // this signature, and tool and module must be built with the same layout of TParsed, which
  // crosses the border as a plain pointer.
  const auto entry = reinterpret_cast<TEntry>(::dlsym(module, DocumentCommandsEntry));
  if (!entry) {
    PrintError(QStringLiteral("cannot load %1: it has no %2").arg(path, QLatin1String(DocumentCommandsEntry)));
    return KFailed;
  }
  // The module stays loaded until the tool ends: what it registered (signal handlers, Qt
  // objects) must not outlive its code.
  return entry(&command, &parsed);
}

// Parse has already made sure of one or two positionals, so taking the first is valid. Failures
// are thrown for Guarded to report.
int TToolCommands::ToExe(const TParsed &parsed) {
  const QString document = parsed.Positional.first();
  const QString out = parsed.Positional.size() > 1 ? parsed.Positional.at(1)
                                                   : TPackageWriter::DestinationOf(document);
  // An empty value counts as not given, so "--viewer=" also selects the viewer beside the tool;
  // the engine follows the same rule.
  const QString viewer = parsed.Viewer.isEmpty()
                             ? TToolPaths::BesideTool(QStringLiteral("olvview"))
                             : parsed.Viewer;
  const QString engine = parsed.Engine.isEmpty() ? TToolPaths::DefaultEnginePath() : parsed.Engine;
  // All three inputs are checked before the writer starts, so a wrong path is reported under its
  // own name and not as a failure of the output.
  for (const QString &input : {document, viewer, engine}) {
    TToolPaths::RequireRegularFile(input);
    if (!QFileInfo(input).isFile())
      throw EOlvToolError(QStringLiteral("%1: no such file").arg(input));
  }
  __TSelfViewerInfo info;
  // The check covers the default viewer as well as one given by option, since a package already
  // carries a document of its own.
  if (ReadPackageInfo(viewer, info))
    throw EOlvToolError(QStringLiteral("%1: is itself a self-viewing package; give the bare "
                                       "viewer with --viewer").arg(viewer));
  // The writer can fail in two ways, by an exception or by a returned failure that names the step.
  // Both become an EOlvToolError that starts with the output's name; an empty optional means
  // success.
  std::optional<TPackageWriter::TFailure> failure;
  try {
    failure = TPackageWriter::WritePackageFile(viewer, engine, document, out, info);
  } catch (const EMyLocaleException &e) {
    throw EOlvToolError(QStringLiteral("%1: %2 %3").arg(out, e.Message(), e.Parameters()));
  }
  if (failure)
    throw EOlvToolError(QStringLiteral("%1: %2 %3")
                            .arg(out, TPackageWriter::StepMessage(failure->Step), failure->Detail));
  // The size is read back from the finished file and given in decimal megabytes: 25,300,000 bytes
  // print as 25.3 MB.
  std::printf("wrote %s (%.1f MB)\n%s\n", QFile::encodeName(QFileInfo(out).absoluteFilePath()).constData(),
              double(QFileInfo(out).size()) / 1e6,
              TPackageWriter::ReceivingMachineNote().toUtf8().constData());
  return KDone;
}
