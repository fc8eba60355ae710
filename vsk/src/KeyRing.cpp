/*
 * Holds each scope's wrapped key record in scopes_ and its unwrapped key in keys_. load() fills
 * only the first; open() derives a key from the callback's password, unwraps the scope key with it
 * and caches that, so later calls ask nothing. set() and remove() change the table row first and
 * then both maps, and save() and restore() copy and put back the maps, not the rows.
 */
#include "KeyRing.h"

#include "BuildVariant.h"
#include "Database.h"
#include "EngineError.h"
#include "Statement.h"

namespace vsk {
namespace {

// Entry 1 gives "vsk-scope:1". set() seals with this text and open() must pass the same one, so
// changing it would lock existing documents.
std::string scopeContext(int64_t entry) { return "vsk-scope:" + std::to_string(entry); }

}  // namespace

void KeyRing::load(Database &db) {
  Statement s(db, "SELECT entry, salt, opslimit, memlimit, wrapped FROM scopes");
  while (s.step()) {
    // Each value of the type the format gives it (SQLite would read text or a blob as a number).
    if (s.type(0) != SQLITE_INTEGER || s.type(1) != SQLITE_BLOB || s.type(2) != SQLITE_INTEGER ||
        s.type(3) != SQLITE_INTEGER || s.type(4) != SQLITE_BLOB)
      throw EngineError(ErrorId::Damaged, "damaged Arbora document: " + db.path(), db.path(),
                        "a password record holds a value of the wrong type");
    // The bytes are copied because SQLite's column pointers last only until the next step().
    Scope scope{std::string(static_cast<const char *>(s.blob(1)), static_cast<size_t>(s.size(1))), s.int64(2),
                s.int64(3), std::string(static_cast<const char *>(s.blob(4)), static_cast<size_t>(s.size(4)))};
    // The salt's length must be exact, as fromPassword() gets only a pointer to it. Negative
    // limits are refused before the casts, which would turn -1 into a huge unsigned cost.
    if (scope.salt.size() != Crypto::kSaltBytes || scope.wrapped.size() != SecretKey::kBytes + Crypto::kOverhead ||
        scope.opsLimit < 0 || scope.memLimit < 0 ||
        !Crypto::isAcceptableCost(static_cast<uint64_t>(scope.opsLimit), static_cast<uint64_t>(scope.memLimit)))
      throw EngineError(ErrorId::Damaged, "damaged Arbora document: " + db.path(), db.path(),
                        "password record of entry " + std::to_string(s.int64(0)) + " is not valid");
    scopes_[s.int64(0)] = std::move(scope);
  }
}

// The reference points into keys_: it survives the adding of other scopes, but not remove() or
// restore() for this one. An entry without a scope makes at() throw std::out_of_range.
const SecretKey &KeyRing::open(int64_t entry, const Request &request) {
  if (auto it = keys_.find(entry); it != keys_.end()) return it->second;
  const Scope &scope = scopes_.at(entry);
  const std::string &parameter = request.isDocument ? request.text : request.title;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const char *answer = nullptr;
    if (callback_) {
      // Lets isAsking() report true while the callback runs, for calls that arrive from inside it.
      ++asking_;
      answer = callback_(request.text.c_str(), request.title.c_str(), request.isDocument ? 1 : 2);
      --asking_;
    }
    // A null answer ends the loop at once, whether the callback gave none or there is no callback;
    // an empty string counts as an attempt.
    if (!answer) throw EngineError(ErrorId::Cancelled, "no password was given for " + request.shown, parameter);
    SecretKey passwordKey = Crypto::fromPassword(answer, reinterpret_cast<const unsigned char *>(scope.salt.data()),
                                                 static_cast<uint64_t>(scope.opsLimit),
                                                 static_cast<uint64_t>(scope.memLimit));
    SecretKey key;
    if (Crypto::open(passwordKey, scope.wrapped.data(), scope.wrapped.size(), scopeContext(entry), key.data()))
      return keys_[entry] = key;
  }
  throw EngineError(ErrorId::WrongPassword, "wrong password for " + request.shown + " (asked three times)", parameter);
}

const SecretKey &KeyRing::set(Database &db, int64_t entry, std::string_view password) {
  // Always a new key, also when a password only changes: an earlier record of the scope, put back
  // from an older copy of the document with its old password, must open nothing sealed from now on.
  SecretKey key = SecretKey::random();
  uint64_t ops = 0, mem = 0;
  BuildVariant::newPasswordCost(ops, mem);
  Scope scope{std::string(Crypto::kSaltBytes, '\0'), static_cast<int64_t>(ops), static_cast<int64_t>(mem), {}};
  randombytes_buf(scope.salt.data(), scope.salt.size());
  SecretKey passwordKey =
      Crypto::fromPassword(password, reinterpret_cast<const unsigned char *>(scope.salt.data()), ops, mem);
  scope.wrapped = Crypto::seal(passwordKey, key.data(), SecretKey::kBytes, scopeContext(entry));
  Statement s(db, "INSERT OR REPLACE INTO scopes(entry, salt, opslimit, memlimit, wrapped) VALUES(?1, ?2, ?3, ?4, ?5)");
  s.bind(1, entry).bindBlob(2, scope.salt.data(), scope.salt.size()).bind(3, scope.opsLimit).bind(4, scope.memLimit);
  s.bindBlob(5, scope.wrapped.data(), scope.wrapped.size()).run();
  // Must follow run(): the bound blobs point into scope, and a failed statement then leaves both
  // maps as they were.
  scopes_[entry] = std::move(scope);
  return keys_[entry] = key;
}

void KeyRing::remove(Database &db, int64_t entry) {
  Statement s(db, "DELETE FROM scopes WHERE entry=?1");
  s.bind(1, entry).run();
  scopes_.erase(entry);
  keys_.erase(entry);
}

KeyRing::Snapshot KeyRing::save() const { return {scopes_, keys_}; }

// Replaces both maps whole, so references from open() or set() taken before are no longer valid.
void KeyRing::restore(Snapshot &&snapshot) {
  scopes_ = std::move(snapshot.scopes);
  keys_ = std::move(snapshot.keys);
}

}  // namespace vsk
