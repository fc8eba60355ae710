#pragma once

#include <algorithm>
#include <cstring>

#include "EMyLocaleException.h"

// A growable array of plain values (numbers, pointers, points). It grows in whole steps of
// elements; At() outside the array yields a scratch cell holding the default value, so a bad
// index never reads foreign memory.
template <typename T>
class TDynaDataArrayBase {
 public:
  explicit TDynaDataArrayBase(const T &defaultValue = T{}, int growStep = 32)
      : m_default(defaultValue), m_step(growStep < 1 ? 1 : growStep), m_scratch(defaultValue) {}
  virtual ~TDynaDataArrayBase() { delete[] m_data; }
  TDynaDataArrayBase(const TDynaDataArrayBase &) = delete;
  TDynaDataArrayBase &operator=(const TDynaDataArrayBase &) = delete;

  // Frees everything; the growth step goes back to 32.
  virtual void Clear() {
    delete[] m_data;
    m_data = nullptr;
    m_count = 0;
    m_capacity = 0;
    m_step = 32;
  }

  // Grows the capacity by steps whole growth steps (at least one); returns the new capacity.
  virtual int Grow(int steps, bool keep) {
    if (steps < 1) steps = 1;
    const int newCapacity = m_capacity + steps * m_step;
    T *data = new T[newCapacity];
    std::fill(data, data + newCapacity, m_default);
    if (keep && m_data) std::copy(m_data, m_data + m_count, data);
    if (!keep) m_count = 0;
    delete[] m_data;
    m_data = data;
    m_capacity = newCapacity;
    return m_capacity;
  }

  virtual void Fill(const T &value) { std::fill(m_data, m_data + m_capacity, value); }

  // Ordering of two elements; only lists that know how to order their elements override it.
  virtual int Compare(const T & /*a*/, const T & /*b*/) const { MyTools::RaiseInternalFailure(); }

  // With free, as Clear(); otherwise only empties the array. Returns the capacity.
  virtual int Reset(bool free) {
    if (free)
      Clear();
    else
      m_count = 0;
    return m_capacity;
  }

  // The element at index; outside the array, a scratch cell reset to the default value.
  virtual T &At(int index) {
    if (index < 0 || index >= m_count) {
      m_scratch = m_default;
      return m_scratch;
    }
    return m_data[index];
  }

  virtual bool Set(int index, const T &value) {
    if (index < 0 || index >= m_count) return false;
    m_data[index] = value;
    return true;
  }

  // Grows by at least n elements in whole steps; returns the new capacity, 0 when n < 1.
  virtual int Reserve(int n, bool keep) {
    if (n < 1) return 0;
    return Grow((n + m_step - 1) / m_step, keep);
  }

  // Shrinks the capacity to the count; returns the number of slots given back.
  virtual int Pack() {
    const int freed = m_capacity - m_count;
    if (freed <= 0) return 0;
    T *data = m_count > 0 ? new T[m_count] : nullptr;
    if (data) std::copy(m_data, m_data + m_count, data);
    delete[] m_data;
    m_data = data;
    m_capacity = m_count;
    return freed;
  }

  // Inserts at index clamped into 0..count; returns the index used.
  virtual int Insert(int index, const T &value) {
    if (index < 0) index = 0;
    if (index > m_count) index = m_count;
    if (m_count >= m_capacity) Grow(1, true);
    std::move_backward(m_data + index, m_data + m_count, m_data + m_count + 1);
    m_data[index] = value;
    ++m_count;
    return index;
  }

  virtual int Add(const T &value) { return Insert(m_count, value); }

  virtual bool Delete(int index) {
    if (index < 0 || index >= m_count) return false;
    std::move(m_data + index + 1, m_data + m_count, m_data + index);
    --m_count;
    m_data[m_count] = T{};
    return true;
  }

  virtual int IndexOf(const T &value) const {
    for (int i = 0; i < m_count; ++i)
      if (m_data[i] == value) return i;
    return -1;
  }

  virtual void Swap(int a, int b) {
    if (a < 0 || a >= m_count || b < 0 || b >= m_count) return;
    std::swap(m_data[a], m_data[b]);
  }

  // Moves the element at from to position to (clamped into the array).
  virtual void Move(int from, int to) {
    if (from < 0 || from >= m_count) return;
    to = std::clamp(to, 0, m_count - 1);
    if (from == to) return;
    const T value = m_data[from];
    if (from < to)
      std::move(m_data + from + 1, m_data + to + 1, m_data + from);
    else
      std::move_backward(m_data + to, m_data + from, m_data + from + 1);
    m_data[to] = value;
  }

  int Count() const { return m_count; }
  int Capacity() const { return m_capacity; }
  int GrowStep() const { return m_step; }
  const T &DefaultValue() const { return m_default; }
  // Stable until the array grows or packs.
  T *Data() { return m_data; }
  const T *Data() const { return m_data; }
  T &operator[](int index) { return At(index); }

 protected:
  T *m_data = nullptr;
  T m_default;
  int m_step;
  int m_count = 0;
  int m_capacity = 0;
  T m_scratch;
};
