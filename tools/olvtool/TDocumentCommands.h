#pragma once

#include "TToolCommands.h"

// The commands that open, write or search documents: build, ls, tree, cat, export, info, find
// and text. They are built into the module olvtool_commands.so, whose entry point
// olvtool_document_command runs one of them for the tool.
class TDocumentCommands {
 public:
  static int Dispatch(const QString &command, const TToolCommands::TParsed &parsed);

 private:
  using TParsed = TToolCommands::TParsed;
  static int Build(const TParsed &parsed);
  static int Inspect(const QString &command, const TParsed &parsed);
  static int Text(const TParsed &parsed);
  static int Find(const TParsed &parsed);
};
