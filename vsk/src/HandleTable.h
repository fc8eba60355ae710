#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Document.h"

namespace vsk {

// Hands out the opaque 32-bit handles of open documents and of their entries. A handle is valid
// from the call that returned it until its document closes; 0, a closed document's handles and
// made-up numbers are refused.
class HandleTable {
 public:
  static HandleTable &instance();

  uint32_t addDocument(std::unique_ptr<Document> doc);
  // Forgets the document and every entry handle of it; the caller closes it.
  std::unique_ptr<Document> removeDocument(uint32_t handle);
  Document &document(uint32_t handle);

  // The same entry of the same document always gets the same handle.
  uint32_t entryHandle(uint32_t docHandle, int64_t id);
  struct EntryRef {
    uint32_t docHandle;
    Document *doc;
    int64_t id;
  };
  EntryRef entry(uint32_t handle);

 private:
  struct Slot {
    uint32_t docHandle;
    int64_t entryId;  // 0 for the document itself
  };
  struct OpenDocument {
    std::unique_ptr<Document> doc;
    std::unordered_map<int64_t, uint32_t> entries;
  };

  HandleTable();
  uint32_t newHandle();

  uint32_t next_;
  std::unordered_map<uint32_t, Slot> slots_;
  std::unordered_map<uint32_t, OpenDocument> documents_;
};

}  // namespace vsk
