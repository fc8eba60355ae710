#pragma once

#include "TObjList.h"

template <typename T>
class TArrayList;

// A list of C strings allocated with new[]; owned ones are freed with delete[].
template <>
class TArrayList<char *> : public TObjList<char *> {
 public:
  explicit TArrayList(bool owns = true, int growStep = 32) : TObjList<char *>(owns, growStep) {}
  // Frees here: the base destructor cannot reach this FreeItem.
  ~TArrayList() override {
    FreeAll();
    m_owns = false;
  }

  void FreeItem(char *&cell) override {
    delete[] cell;
    cell = nullptr;
  }
};
