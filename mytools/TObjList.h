#pragma once

#include "TAutoTempState.h"
#include "TDynaDataArrayBase.h"

template <typename T>
class TObjList;

// A list of pointers that, while its owns flag is set, frees every element it drops
// (Clear, Reset, Delete, Set over an element, destruction).
template <typename T>
class TObjList<T *> : public TDynaDataArrayBase<T *> {
  using Base = TDynaDataArrayBase<T *>;

 public:
  explicit TObjList(bool owns = true, int growStep = 32) : Base(nullptr, growStep), m_owns(owns) {}
  // Derived lists that free differently must empty themselves in their own destructor.
  ~TObjList() override { FreeAll(); }

  void Clear() override {
    FreeAll();
    Base::Clear();
  }

  int Reset(bool free) override {
    FreeAll();
    return Base::Reset(free);
  }

  bool Set(int index, T *const &value) override {
    if (index < 0 || index >= this->m_count) return false;
    if (m_owns && this->m_data[index] != value) FreeItem(this->m_data[index]);
    this->m_data[index] = value;
    return true;
  }

  bool Delete(int index) override {
    if (index < 0 || index >= this->m_count) return false;
    if (m_owns) FreeItem(this->m_data[index]);
    return Base::Delete(index);
  }

  // Frees the element in cell and nulls the cell.
  virtual void FreeItem(T *&cell) {
    delete cell;
    cell = nullptr;
  }

  // Takes the element out of the list without freeing it; the caller owns it afterwards.
  virtual T *Extract(int index) {
    if (index < 0 || index >= this->m_count) return nullptr;
    T *item = this->m_data[index];
    TAutoTempState<bool> keep(m_owns, false);
    Delete(index);
    return item;
  }

  bool Owns() const { return m_owns; }
  void SetOwns(bool owns) { m_owns = owns; }

 protected:
  void FreeAll() {
    if (!m_owns) return;
    for (int i = 0; i < this->m_count; ++i) FreeItem(this->m_data[i]);
  }

  bool m_owns;
};
