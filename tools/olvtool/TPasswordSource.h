#pragma once

#include <QHash>
#include <QString>
#include <string>
#include <vector>

#include "TBuildPlan.h"
#include "vsk/vsk.h"

// Where the tool's passwords come from: the lines of a password file, or the terminal with
// echo off. Never the command line. Every copy it holds is wiped when no longer needed.
class TPasswordSource {
 public:
  // A password that wipes itself.
  class TSecret {
   public:
    TSecret() = default;
    explicit TSecret(std::string text) : FText(std::move(text)) {}
    TSecret(TSecret &&other) noexcept : FText(std::move(other.FText)) { other.Wipe(); }
    TSecret &operator=(TSecret &&other) noexcept;
    TSecret(const TSecret &) = delete;
    TSecret &operator=(const TSecret &) = delete;
    ~TSecret() { Wipe(); }
    const char *c_str() const { return FText.c_str(); }
    bool empty() const { return FText.empty(); }
    void Wipe();

   private:
    std::string FText;
  };

  // passwordFile may be empty: then passwords are asked on the terminal.
  explicit TPasswordSource(const QString &passwordFile);
  ~TPasswordSource();
  TPasswordSource(const TPasswordSource &) = delete;
  TPasswordSource &operator=(const TPasswordSource &) = delete;

  // The engine's password callback; answers through the source made current by Use.
  static const char *VSKCALL Callback(const char *text, const char *title, int32_t kind);
  // Makes this source answer the engine's requests until it is destroyed.
  void Use();
  // Whether the request the source last refused had been answered before, so that what the
  // engine reports as "no password given" was in truth a wrong one.
  bool LastRefusalFollowedAnswers() const { return FLastRefusalFollowedAnswers; }
  // Where answers come from, as a message names it: the password file, or empty for the terminal.
  const QString &FileName() const { return FFileName; }

  // The password a build sets: the first line of the plan's file or, for Ask, typed twice on
  // the terminal. Throws EOlvToolError naming what for.
  static TSecret ForBuild(const __TPlanPassword &password, const QString &what);
  // Asks on the terminal without echo; false when there is no terminal or input ended.
  static bool AskTerminal(const QString &prompt, TSecret *out);

 private:
  static std::vector<std::string> ReadLines(const QString &path);
  const char *Answer(const char *text, const char *title, int32_t kind);

  bool FFromFile = false;
  std::vector<std::string> FLines;
  QString FFileName;
  QHash<QString, int> FTries;  // requests made so far, by kind and title
  QHash<QString, int> FGiven;  // of those, the ones answered with a password
  bool FLastRefusalFollowedAnswers = false;
  TSecret FLast;               // the answer the engine reads now
  static TPasswordSource *FCurrent;
};
