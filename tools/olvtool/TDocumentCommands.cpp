/*
 * Carries out the commands that build, inspect, print and search documents. The exported function
 * at the end prepares the clean-up of temporary files and then runs Dispatch inside Guarded, which
 * picks the handler by the command's name. Build completes its plan before it starts the engine,
 * while Inspect and Find open an existing document read-only and Text works on a plain disk file
 * without the engine. Bad arguments and failures leave the handlers as exceptions; outcomes such
 * as a search without hits are told by the exit code.
 */
#include "TDocumentCommands.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextDocument>
#include <cstdio>
#include <functional>

#include "EMyLocaleException.h"
#include "EOlvToolError.h"
#include "RtfReader.h"
#include "TDocumentInspector.h"
#include "TDocumentSearch.h"
#include "TDocumentWriter.h"
#include "TFolderTreeReader.h"
#include "TManifestReader.h"
#include "TPasswordSource.h"
#include "TPendingFile.h"
#include "TTempFile.h"
#include "TToolEngine.h"
#include "TToolPaths.h"

namespace {

constexpr int KDone = TToolCommands::KDone, KFailed = TToolCommands::KFailed;
using EUsage = TToolCommands::EUsage;
using TParsed = TToolCommands::TParsed;

void PrintError(const QString &text) { TToolCommands::PrintError(text); }

}  // namespace

// A name not matched here goes to Inspect, whose last branch shows the document's information, so
// a new command needs its own test in one of the two.
int TDocumentCommands::Dispatch(const QString &command, const TParsed &parsed) {
  if (command == QLatin1String("build")) return Build(parsed);
  if (command == QLatin1String("text")) return Text(parsed);
  if (command == QLatin1String("find")) return Find(parsed);
  return Inspect(command, parsed);
}

int TDocumentCommands::Build(const TParsed &parsed) {
  const bool fromManifest = !parsed.Manifest.isEmpty();
  const bool strict = parsed.Flags.contains(QLatin1String("--strict"));
  QStringList warnings;
  const bool markdown = !parsed.Flags.contains(QLatin1String("--no-markdown"));
  // For a folder build the first positional argument is the tree and the last is the output; a
  // manifest build uses only the last. Strict mode passes no list for the warnings, so the list
  // stays empty, as it does for a manifest.
  __TBuildPlan plan = fromManifest ? TManifestReader::Read(parsed.Manifest)
                                   : TFolderTreeReader::Read(parsed.Positional.first(),
                                                             parsed.Positional.last(),
                                                             strict ? nullptr : &warnings, markdown);
  for (const QString &warning : warnings) PrintError(QStringLiteral("warning: ") + warning);
  const QString out = parsed.Positional.last();
  // The option replaces both pack settings of the plan. "zstd:3" splits into the method "zstd" and
  // level 3, while "zstd" alone keeps level 0.
  if (!parsed.Pack.isEmpty()) {
    const QString method = parsed.Pack.section(QLatin1Char(':'), 0, 0);
    plan.PackMethod = TManifestReader::ParsePackMethod(QJsonValue(method));
    bool ok = true;
    plan.PackLevel = 0;  // the method's standard level
    if (parsed.Pack.contains(QLatin1Char(':')))
      plan.PackLevel = parsed.Pack.section(QLatin1Char(':'), 1).toInt(&ok);
    // toInt gives 0 for text that is no number, which is also a valid level, so ok must be tested
    // too. "zstd:" and "zstd:3:1" both fail here, the latter because everything after the first
    // colon is taken as the level.
    if (plan.PackMethod < 0 || !ok || plan.PackLevel < 0 || plan.PackLevel > 22)
      throw EUsage(QStringLiteral("--pack %1: give stored, deflate or zstd, and a level from 0 "
                                  "to 22, such as zstd:3")
                       .arg(parsed.Pack));
  }
  // A password file wins over --ask-password, and either one replaces the kind of password the
  // plan asked for. With neither, the plan's own choice stands.
  if (!parsed.PasswordFile.isEmpty()) {
    plan.Password.Kind = __TPlanPassword::FromFile;
    plan.Password.File = parsed.PasswordFile;
  } else if (parsed.Flags.contains(QLatin1String("--ask-password"))) {
    plan.Password.Kind = __TPlanPassword::Ask;
  }
  // The engine is created only now, after the input has been read and the options checked, so a
  // usage error ends the command before any output is begun.
  TToolEngine engine;
  TDocumentWriter writer(engine);
  writer.Write(plan, out);
  // On a terminal the build ends with what it stored; in scripts it stays quiet.
  if (isatty(STDERR_FILENO) == 1) {
    const TDocumentWriter::TSummary &done = writer.Summary();
    std::fprintf(stderr, "%s: %lld items, %lld files, %.1f MiB stored in %.1f MiB, %lld warnings\n",
                 QFile::encodeName(out).constData(), static_cast<long long>(done.Items),
                 static_cast<long long>(done.Files), double(done.Bytes) / (1024 * 1024),
                 double(QFileInfo(out).size()) / (1024 * 1024),
                 static_cast<long long>(warnings.size()));
  }
  return KDone;
}

int TDocumentCommands::Inspect(const QString &command, const TParsed &parsed) {
  TToolEngine engine;
  TPasswordSource passwords(parsed.PasswordFile);
  const QString doc = parsed.Positional.first();
  engine.Open(doc, VSK_MODE_READONLY, &passwords);
  TDocumentInspector inspector(engine, stdout);
  inspector.SetHeader(isatty(fileno(stdout)) != 0);
  if (command == QLatin1String("ls")) {
    // value(1) yields an empty string when no item was given, so the path is optional here; the
    // at() calls below need their arguments to be present.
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
  // Problems counted by the inspector do not stop the output; they only turn the exit code into a
  // failure once everything is printed.
  return inspector.Problems() == 0 ? KDone : KFailed;
}

int TDocumentCommands::Text(const TParsed &parsed) {
  // This comes before the open because opening a named pipe for reading can block until a writer
  // appears.
  TToolPaths::RequireRegularFile(parsed.Positional.first());
  QFile file(parsed.Positional.first());
  if (!file.open(QIODevice::ReadOnly))
    throw EOlvToolError(
        QStringLiteral("%1: cannot read: %2").arg(file.fileName(), file.errorString()));
  const QByteArray data = file.readAll();
  file.close();
  // The mark must be the very first bytes; RTF preceded by a blank or a byte order mark takes the
  // plain text branch.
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
  // fwrite may only fill the buffer, so a full disk can show up first in fflush; both results are
  // needed to know that the text got out.
  if (std::fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size()) ||
      std::fflush(stdout) != 0)
    throw EOlvToolError(QStringLiteral("cannot write to the standard output"));
  return KDone;
}

int TDocumentCommands::Find(const TParsed &parsed) {
  TSearchSettings settings;
  settings.Text = parsed.Positional.at(1);
  if (settings.Text.isEmpty()) throw EUsage(QStringLiteral("find: the text is empty"));
  settings.CaseSensitive = parsed.Flags.contains(QLatin1String("--case"));
  // A null string means the option was absent and leaves the default scopes alone. Otherwise all
  // five are cleared first and only the named ones set, so "title,name" searches just Outline and
  // FileName. An empty name, as in "title,,name", is refused as unknown.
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
    if (!below)
      throw EOlvToolError(QStringLiteral("%1: no item '%2'").arg(engine.DocPath(), parsed.Below));
  }
  const QString root = TToolEngine::RootPath();
  // Turns an engine path into the form shown to the user. With the root "\Organizer\data\", the
  // path "\Organizer\data\A\B\" becomes "A/B". The parameter is a copy, so the caller's path keeps
  // its form.
  auto shown = [&](QString path) {
    if (path.startsWith(root)) path = path.mid(root.size());
    if (path.endsWith(QLatin1Char('\\'))) path.chop(1);
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  };
  try {
    search.Search(settings, below);
  } catch (const EMyLocaleException &e) {
    // An exception without text would tell the user nothing, so that case is reported through the
    // engine with a fixed message.
    if (!e.Message().isEmpty()) throw EOlvToolError(e.Message());
    engine.Fail(QStringLiteral("the search stopped at an item that cannot be opened"));
  }
  // The walk passes over protected items it cannot open; each is told here, with what the user
  // should do, and a wrong password fails the command.
  bool wrongPassword = false;
  // A std::function rather than auto, because the lambda calls itself by name.
  const std::function<void(QTreeWidgetItem *)> tellShut = [&](QTreeWidgetItem *node) {
    if (node != search.Root()) {
      const QByteArray path = search.ItemPath(node).toUtf8();
      // An item counts as shut only if it is protected, not yet opened, and also cannot be
      // fetched. The fetch is tested last, so it is the latest engine call when the advice and the
      // error text are read.
      if (engine.W().vsk_isfolder_protected(engine.Doc(), path.constData()) &&
          !engine.W().vsk_isfolder_opened(engine.Doc(), path.constData()) &&
          engine.W().vsk_get_folder(engine.Doc(), path.constData(), 0) == 0) {
        bool wrong = false;
        const QString advice = engine.PasswordAdvice(&wrong);
        wrongPassword = wrongPassword || wrong;
        PrintError(QStringLiteral("%1: '%2' was not searched: it is protected: %3")
                       .arg(engine.DocPath(), shown(search.ItemPath(node)),
                            advice.isEmpty() ? engine.LastError() : advice));
        // Nothing below a shut item is visited, so one message stands for its whole branch.
        return;
      }
    }
    for (int i = 0; i < node->childCount(); ++i) tellShut(node->child(i));
  };
  // Starts at the same node as the search, so shut items outside the searched branch are not
  // mentioned.
  tellShut(below ? below : search.Root());
  const bool files = parsed.Flags.contains(QLatin1String("--files"));
  QString out;
  // Each hit gives one line, its path, a tab and the matched scopes, such as "A/B", tab,
  // "title,note". With --files, the files of the hit follow, indented by two spaces.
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
  // No hits counts as failure, as with grep. A wrong password does too, even when hits were
  // printed, because part of the document went unsearched.
  return search.Hits().empty() || wrongPassword ? KFailed : KDone;
}

// Exported under an unmangled C name with default visibility, so it can be looked up by name in a
// shared library. Both pointers are dereferenced unchecked and must not be null.
extern "C" __attribute__((visibility("default"))) int olvtool_document_command(
    const QString *command, const TToolCommands::TParsed *parsed) {
  // Installed before the command runs, so that it is in place by the time a build has a pending
  // file.
  TPendingFile::InstallSignalCleanup();
  // What an earlier run ended by a signal or kill -9 left, as the viewer does at its start.
  MyTools::RemoveLeftovers();
  return TToolCommands::Guarded(*command,
                                [&] { return TDocumentCommands::Dispatch(*command, *parsed); });
}
