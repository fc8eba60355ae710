#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "Crypto.h"
#include "vsk/vsk.h"

namespace vsk {

class Database;

// The passwords of one document: one scope per password (entry 1 for the document, a folder's
// id for an item), each with a random key wrapped by its password's Argon2id key, and the keys
// of the scopes whose password was given in this session.
class KeyRing {
 public:
  explicit KeyRing(vsk_password_callback callback) : callback_(callback) {}

  // Reads the scopes table; a record that is not valid throws the document's "damaged" error.
  void load(Database &db);

  bool has(int64_t entry) const { return scopes_.count(entry) != 0; }
  // Whether the document has no password at all, for itself or any folder.
  bool empty() const { return scopes_.empty(); }
  bool isOpen(int64_t entry) const { return keys_.count(entry) != 0; }
  bool isAsking() const { return asking_ > 0; }

  struct Request {
    std::string text;   // what the callback shows for the document (kind 1)
    std::string title;  // the item's title (other kinds)
    std::string shown;  // how messages name what is protected
    bool isDocument;
  };
  // The scope's key, asking the callback for its password (three times at most) unless it was
  // given before. Throws Cancelled or WrongPassword.
  const SecretKey &open(int64_t entry, const Request &request);

  // Stores password for entry with a new random key for the scope (what the former key sealed
  // must be sealed anew by the caller). Returns the key.
  const SecretKey &set(Database &db, int64_t entry, std::string_view password);
  void remove(Database &db, int64_t entry);

  // For undoing set() or remove() when the change around them fails.
  struct Snapshot;
  Snapshot save() const;
  void restore(Snapshot &&snapshot);

 private:
  struct Scope {
    std::string salt;
    int64_t opsLimit;
    int64_t memLimit;
    std::string wrapped;
  };

  vsk_password_callback callback_;
  int asking_ = 0;
  std::map<int64_t, Scope> scopes_;
  std::map<int64_t, SecretKey> keys_;

 public:
  struct Snapshot {
    std::map<int64_t, Scope> scopes;
    std::map<int64_t, SecretKey> keys;
  };
};

}  // namespace vsk
