#pragma once

// Sets a variable for the life of a scope and restores its earlier value on the way out,
// also when an exception leaves the scope.
template <typename T>
class TAutoTempState {
 public:
  TAutoTempState(T &variable, const T &value) : m_variable(variable), m_saved(variable) {
    m_variable = value;
  }
  ~TAutoTempState() { m_variable = m_saved; }
  TAutoTempState(const TAutoTempState &) = delete;
  TAutoTempState &operator=(const TAutoTempState &) = delete;

 private:
  T &m_variable;
  T m_saved;
};
