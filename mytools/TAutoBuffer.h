#pragma once

#include "TDynaDataArrayBase.h"

// A buffer of size elements, its capacity rounded up to whole growth steps (size 0: no
// storage). All of the capacity counts as in use; Data() is stable until the buffer grows.
template <typename T>
class TAutoBuffer : public TDynaDataArrayBase<T> {
 public:
  explicit TAutoBuffer(int size, int growStep = 32) : TDynaDataArrayBase<T>(T{}, growStep) {
    if (size > 0) this->Reserve(size, false);
    this->m_count = this->m_capacity;
  }
  int Grow(int steps, bool keep) override {
    const int capacity = TDynaDataArrayBase<T>::Grow(steps, keep);
    this->m_count = capacity;
    return capacity;
  }
};

// The byte buffer used everywhere.
class TAutoBytes : public TAutoBuffer<char> {
 public:
  explicit TAutoBytes(int size, int growStep = 32) : TAutoBuffer<char>(size, growStep) {}
};
