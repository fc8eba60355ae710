/*
 * Keeps open documents in one process-wide table and gives them and their entries numbers from a
 * single counter. slots_ maps each live number to its document and entry, while documents_ owns
 * the documents and remembers which entry ids already have a number. Nothing here locks.
 */
#include "HandleTable.h"

#include <sodium.h>

#include "EngineError.h"

namespace vsk {
namespace {

[[noreturn]] void badHandle(const char *what, uint32_t handle) {
  throw EngineError(ErrorId::BadHandle,
                    std::string("invalid ") + what + " handle " + std::to_string(handle) +
                        " (the document may have been closed)");
}

}  // namespace

HandleTable &HandleTable::instance() {
  static HandleTable table;
  return table;
}

// Handles start at a random point so that a handle kept from an earlier run, or a small
// made-up number, is very unlikely to name a live object.
HandleTable::HandleTable() : next_(randombytes_random() | 0x10000u) {}

// Steps over 0 when the counter wraps past 0xFFFFFFFF, and over numbers still in slots_; this is
// why documents need a slot too.
uint32_t HandleTable::newHandle() {
  do {
    ++next_;
  } while (next_ == 0 || slots_.count(next_));
  return next_;
}

uint32_t HandleTable::addDocument(std::unique_ptr<Document> doc) {
  uint32_t handle = newHandle();
  slots_[handle] = {handle, 0};
  documents_[handle].doc = std::move(doc);
  return handle;
}

std::unique_ptr<Document> HandleTable::removeDocument(uint32_t handle) {
  auto it = documents_.find(handle);
  if (it == documents_.end()) badHandle("document", handle);
  // The entry handles go first, while the record listing them still exists; one left in slots_
  // would make entry() look up a document that is gone.
  for (auto &[id, entryHandle] : it->second.entries) slots_.erase(entryHandle);
  slots_.erase(handle);
  auto doc = std::move(it->second.doc);
  documents_.erase(it);
  return doc;
}

Document &HandleTable::document(uint32_t handle) {
  auto it = documents_.find(handle);
  if (it == documents_.end()) badHandle("document", handle);
  return *it->second.doc;
}

uint32_t HandleTable::entryHandle(uint32_t docHandle, int64_t id) {
  auto &open = documents_.at(docHandle);
  auto found = open.entries.find(id);
  if (found != open.entries.end()) return found->second;
  uint32_t handle = newHandle();
  slots_[handle] = {docHandle, id};
  open.entries[id] = handle;
  return handle;
}

HandleTable::EntryRef HandleTable::entry(uint32_t handle) {
  auto it = slots_.find(handle);
  // Entry id 0 marks a document's own slot, so a document handle passed as an entry is refused.
  if (it == slots_.end() || it->second.entryId == 0) badHandle("entry", handle);
  return {it->second.docHandle, documents_.at(it->second.docHandle).doc.get(), it->second.entryId};
}

}  // namespace vsk
