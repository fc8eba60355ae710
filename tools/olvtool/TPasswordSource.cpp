/*
 * Supplies passwords to the engine and to builds. Use() puts one source in a static pointer, and
 * the engine's requests then reach it through Callback and Answer, which takes the next line of
 * the password file or asks on the terminal. Requests are counted by kind and title, so one
 * repeated for the same item moves on to the next try. ForBuild stands apart and uses neither the
 * counts nor the current source.
 */
#include "TPasswordSource.h"

#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>

#include "EOlvToolError.h"

TPasswordSource *TPasswordSource::FCurrent = nullptr;

namespace {

constexpr int KTerminalTries = 3;

// Overwriting comes first, while size() still tells how many bytes to cover.
void WipeString(std::string &text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

}  // namespace

TPasswordSource::TSecret &TPasswordSource::TSecret::operator=(TSecret &&other) noexcept {
  if (this != &other) {
    Wipe();
    FText = std::move(other.FText);
    other.Wipe();
  }
  return *this;
}

void TPasswordSource::TSecret::Wipe() { WipeString(FText); }

TPasswordSource::TPasswordSource(const QString &passwordFile) {
  if (!passwordFile.isEmpty()) {
    FFromFile = true;
    FFileName = passwordFile;
    FLines = ReadLines(passwordFile);
  }
}

TPasswordSource::~TPasswordSource() {
  for (std::string &line : FLines) WipeString(line);
  // Another source may have called Use() since, so the pointer is cleared only while it still
  // points here.
  if (FCurrent == this) FCurrent = nullptr;
}

void TPasswordSource::Use() { FCurrent = this; }

const char *TPasswordSource::Callback(const char *text, const char *title, int32_t kind) {
  return FCurrent ? FCurrent->Answer(text, title, kind) : nullptr;
}

// A password file offers its lines in turn to each request, so one file serves the document and
// its items and a wrong line is followed by the next; when the lines run out, the request is
// cancelled instead of being asked again for ever.
const char *TPasswordSource::Answer(const char *text, const char *title, int32_t kind) {
  // The kind is written in digits, so the line break keeps kind and title from running into each
  // other.
  const QString key = QString::number(kind) + QLatin1Char('\n') + QString::fromUtf8(title);
  const int tried = FTries.value(key, 0);
  FTries.insert(key, tried + 1);
  const auto refuse = [&]() -> const char * {
    FLastRefusalFollowedAnswers = FGiven.value(key, 0) > 0;
    return nullptr;
  };
  if (FFromFile) {
    if (tried >= int(FLines.size())) return refuse();
    // The pointer returned below reads FLast's own buffer, so it holds only until the next answer
    // or the end of this source.
    FLast = TSecret(FLines[size_t(tried)]);
    FGiven[key] += 1;
    return FLast.c_str();
  }
  if (tried >= KTerminalTries) return refuse();
  const QString prompt =
      kind == 1 ? QStringLiteral("Password of the document%1: ")
                      .arg(text && *text ? QStringLiteral(" (%1)").arg(QString::fromUtf8(text))
                                         : QString())
                : QStringLiteral("Password of the item '%1': ").arg(QString::fromUtf8(title));
  if (!AskTerminal(prompt, &FLast)) return refuse();
  FGiven[key] += 1;
  return FLast.c_str();
}

TPasswordSource::TSecret TPasswordSource::ForBuild(const __TPlanPassword &password,
                                                   const QString &what) {
  if (password.Kind == __TPlanPassword::FromFile) {
    std::vector<std::string> lines = ReadLines(password.File);
    TSecret secret(lines.empty() ? std::string() : lines.front());
    for (std::string &line : lines) WipeString(line);
    if (secret.empty())
      throw EOlvToolError(
          QStringLiteral("%1: the password file of %2 is empty").arg(password.File, what));
    return secret;
  }
  // Kinds other than FromFile and Ask give an empty secret, not an error.
  if (password.Kind != __TPlanPassword::Ask) return TSecret();
  TSecret first, second;
  if (!AskTerminal(QStringLiteral("New password of %1: ").arg(what), &first) ||
      !AskTerminal(QStringLiteral("Repeat the password of %1: ").arg(what), &second))
    throw EOlvToolError(QStringLiteral("the password of %1 must be typed on a terminal; give it "
                                       "in a file instead")
                            .arg(what));
  if (first.empty() || strcmp(first.c_str(), second.c_str()) != 0)
    throw EOlvToolError(QStringLiteral("the passwords of %1 are empty or differ").arg(what));
  return first;
}

bool TPasswordSource::AskTerminal(const QString &prompt, TSecret *out) {
  // Opening the terminal directly keeps the prompt working when standard input or output is
  // redirected.
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  termios saved{};
  const bool isTerminal = tcgetattr(tty, &saved) == 0;
  if (isTerminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  const QByteArray promptText = prompt.toUtf8();
  ssize_t ignored = write(tty, promptText.constData(), size_t(promptText.size()));
  (void)ignored;
  std::string line;
  // Input that stops without a line break counts only if something was typed: "abc" and then end
  // of input succeeds, end of input alone returns false, and a bare Enter returns true with an
  // empty secret.
  bool ended = true;
  char c = 0;
  while (read(tty, &c, 1) == 1) {
    if (c == '\n') {
      ended = false;
      break;
    }
    if (c != '\r') line.push_back(c);
  }
  c = 0;
  if (isTerminal) tcsetattr(tty, TCSAFLUSH, &saved);
  close(tty);
  *out = TSecret(std::move(line));
  return !ended || !out->empty();
}

std::vector<std::string> TPasswordSource::ReadLines(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EOlvToolError(
        QStringLiteral("%1: cannot read the password file: %2").arg(path, file.errorString()));
  QByteArray all = file.readAll();
  std::vector<std::string> lines;
  std::string line;
  // Dropping carriage returns lets files with CR LF endings work. A blank line in the middle stays
  // as an empty entry, while a final line break adds none.
  for (char c : all) {
    if (c == '\n') {
      lines.push_back(line);
      WipeString(line);
    } else if (c != '\r') {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  WipeString(line);
  explicit_bzero(all.data(), size_t(all.size()));
  return lines;
}
