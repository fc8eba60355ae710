#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "TArrayList.h"

// An owning list of C strings (UTF-8). Every string put in is copied; comparisons and the
// separator search of Split follow the case flag (ASCII letters fold, nothing else).
class TMyStrList : public TArrayList<char *> {
 public:
  explicit TMyStrList(bool caseSensitive = true, int growStep = 32);
  ~TMyStrList() override = default;

  // Stores a copy of value (null stays null).
  int Insert(int index, char *const &value) override;
  bool Set(int index, char *const &value) override;
  int Compare(char *const &a, char *const &b) const override;
  // The first string equal to value under the case flag, else -1.
  int IndexOf(char *const &value) const override;

  int Insert(int index, const char *value) {
    return Insert(index, const_cast<char *const &>(value));
  }
  int Add(const char *value) { return Insert(m_count, value); }
  int Add(const QString &value) { return Add(value.toUtf8().constData()); }
  int IndexOf(const char *value) const { return IndexOf(const_cast<char *const &>(value)); }
  using TArrayList<char *>::Insert;
  using TArrayList<char *>::Add;

  // The string at index, or null outside the list.
  const char *Get(int index) const;
  QString Text(int index) const { return QString::fromUtf8(Get(index)); }

  // Empties the list and fills it with the pieces of text between separators; the piece after
  // the last separator is kept only when it is not empty. An empty separator keeps text whole.
  void Split(const char *text, const char *separator);
  void Split(const QString &text, const QString &separator);
  // The strings, each followed by the separator except the last one (unless separatorAfterLast);
  // a null string adds neither text nor separator.
  std::string Join(const char *separator, bool separatorAfterLast = false) const;
  QString JoinText(const QString &separator, bool separatorAfterLast = false) const;
  QStringList ToStringList() const;

  bool CaseSensitive() const { return m_caseSensitive; }
  void SetCaseSensitive(bool caseSensitive) { m_caseSensitive = caseSensitive; }

 private:
  static char *Copy(const char *value);

  bool m_caseSensitive;
};
