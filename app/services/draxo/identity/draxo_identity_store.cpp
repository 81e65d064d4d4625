/*
 * Loads, rotates and forgets device keys through one process-wide serial queue. Each public call
 * queues a coroutine that reads the owner's entry, decides, and writes or deletes through a helper
 * with one retry. The caller's ownership test runs around the waits, so work for an account that
 * is no longer current stops with an exception. Entries are text that contains the seed, so
 * strings and buffers are zeroed once their content has been passed on.
 */
#include "app/services/draxo/identity/draxo_identity_store.h"

#include <chrono>
#include <exception>
#include <type_traits>
#include <utility>

#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/hex.h"
#include "lib/crypto/secure_memory.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/serial_queue.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

// Far above what freshEntry writes: 32 hex digits, 44 base64 characters and the JSON around them
// come to 99.
constexpr std::size_t kMaxEntryChars = 4096;
constexpr std::size_t kKeyIdBytes = 16;
constexpr auto kStorageRetryPause = std::chrono::milliseconds(150);
constexpr const char* kInvalidKey = "DRAXO invalid local key";

// One queue serves all owners. Loading is a read followed by a write, so two loads running side by
// side could both find no entry and create different keys, or both adopt the legacy one.
struct State {
  DraxoIdentityStore::Config config;
  toolkit::async::SerialQueue queue;
};

State& state() {
  static auto* s = new State;  // process-wide, never freed
  return *s;
}

// The caller's ownership test, asked before and after every wait.
struct Ownership {
  std::function<bool()> isCurrent;

  // Asks the callback anew each time; an earlier answer is not remembered, because ownership can
  // change during any wait.
  bool current() const { return !isCurrent || isCurrent(); }
  void check() const {
    if (!current()) throw DraxoIdentityOwnershipChanged();
  }
};

// Missing and whitespace-only entries are treated alike, as no key stored.
bool isBlank(const std::optional<std::string>& value) { return !value || text::isBlank(*value); }

template <class T>
T resultOf(const Future<T>& done) {
  // For a void future there is no value to return, so the branch is dropped at compile time.
  if constexpr (!std::is_void_v<T>) return done.value();
}

// One storage call with one retry after a platform failure: check, call, check; after a
// SecureStorageException pause, check, call once more, check. Other failures pass at once.
template <class T>
Task<T> withRetry(std::function<Future<T>()> call, Ownership ownership) {
  ownership.check();
  Future<T> first = call();
  bool platformFailure = false;
  try {
    co_await first;
  } catch (const plugins::SecureStorageException&) {
    // Only a flag is set here because C++ does not allow co_await inside a catch handler; the
    // pause and the second call follow below.
    platformFailure = true;
  }
  if (!platformFailure) {
    // This check runs after the storage call has finished. A write or delete may therefore have
    // taken effect although the caller gets DraxoIdentityOwnershipChanged.
    ownership.check();
    co_return resultOf(first);
  }
  Future<void> pause = toolkit::async::delay(kStorageRetryPause);
  co_await pause;
  ownership.check();
  // No handler surrounds the second call, so its failure, of whatever type, goes to the caller.
  Future<T> second = call();
  co_await second;
  ownership.check();
  co_return resultOf(second);
}

Task<std::optional<std::string>> readEntry(std::shared_ptr<plugins::SecureStorage> storage, std::string name,
                                           Ownership ownership) {
  // The lambda holds its own storage pointer and name because withRetry may call it a second time
  // after the pause.
  Task<std::optional<std::string>> reading =
      withRetry<std::optional<std::string>>([storage, name] { return storage->read(name); }, ownership);
  co_return co_await reading;
}

Task<void> writeEntry(std::shared_ptr<plugins::SecureStorage> storage, std::string name, std::string value,
                      Ownership ownership) {
  Task<void> writing = withRetry<void>([storage, name, value] { return storage->write(name, value); }, ownership);
  // The exception is held back so that success and failure both reach the wipe below. The value is
  // this coroutine's own parameter; the caller's string remains the caller's to wipe.
  std::exception_ptr failed;
  try {
    co_await writing;
  } catch (...) {
    failed = std::current_exception();
  }
  crypto::secureZero(value);
  if (failed) std::rethrow_exception(failed);
}

Task<void> deleteEntry(std::shared_ptr<plugins::SecureStorage> storage, std::string name, Ownership ownership) {
  Task<void> deleting = withRetry<void>([storage, name] { return storage->deleteKey(name); }, ownership);
  co_await deleting;
}

// Lets everything already queued on the loop run before the operation goes on.
Task<void> yieldOnce() {
  Future<void> next = toolkit::async::delay(time::Duration::zero());
  co_await next;
}

// The identity an entry holds. DraxoIdentityFormatException when it does not decode; every
// copy of the seed but the identity's own is wiped.
DraxoIdentity decodeEntry(const std::string& entry) {
  // The size is tested first, so an oversized entry is never parsed.
  if (entry.size() > kMaxEntryChars) throw DraxoIdentityFormatException(kInvalidKey);
  json::Result<json::Json> parsed = json::parseStrict(entry);
  if (!parsed.ok()) throw DraxoIdentityFormatException("DRAXO local key is not a JSON document");
  json::Json& object = parsed.value();
  if (!object.is_object() || !object.contains("seed") || !object["seed"].is_string()) {
    throw DraxoIdentityFormatException(kInvalidKey);
  }
  // A reference into the parsed document, not a copy, so zeroing it clears the text inside the
  // document itself.
  std::string& seedText = object["seed"].get_ref<std::string&>();
  std::optional<crypto::Bytes> seed = crypto::base64Decode(seedText);
  // Has to follow the decoding, which still needs the text.
  crypto::secureZero(seedText);
  // Valid base64 is not enough: the decoded seed must have exactly the Ed25519 seed size, 32
  // bytes.
  const bool seedOk = seed && seed->size() == crypto::kEd25519SeedSize;
  if (!seedOk || !object.contains("key_id") || !object["key_id"].is_string()) {
    // The decoded bytes are cleared even when their length is wrong or only the key id is at
    // fault. If both are bad, the message is the one for the seed.
    if (seed) crypto::secureZero(*seed);
    throw DraxoIdentityFormatException(seedOk ? "DRAXO invalid local key id" : kInvalidKey);
  }
  DraxoIdentity identity = DraxoIdentity::fromSeed(object["key_id"].get<std::string>(), *seed);
  // fromSeed has made its own copy by now, so clearing the local bytes does not touch the
  // identity.
  crypto::secureZero(*seed);
  return identity;
}

bool isDecodable(const std::string& entry) {
  try {
    // Decoding is the test, so the identity it yields is wiped at once. Failures other than the
    // format exception pass through.
    decodeEntry(entry).wipeSeed();
    return true;
  } catch (const DraxoIdentityFormatException&) {
    return false;
  }
}

// The key id an entry holds; none when it does not decode.
std::optional<std::string> storedKeyId(const std::string& entry) {
  if (entry.size() > kMaxEntryChars) return std::nullopt;
  json::Result<json::Json> parsed = json::parseStrict(entry);
  if (!parsed.ok()) return std::nullopt;
  json::Json& object = parsed.value();
  if (object.is_object() && object.contains("seed") && object["seed"].is_string()) {
    // Comes before the key id is examined, so the early return below also leaves the document with
    // its seed text cleared.
    crypto::secureZero(object["seed"].get_ref<std::string&>());
  }
  // Only the key id decides the answer; an entry with a bad seed but a string key_id still yields
  // its id.
  if (!object.is_object() || !object.contains("key_id") || !object["key_id"].is_string()) return std::nullopt;
  return object["key_id"].get<std::string>();
}

// A fresh entry: 16 random bytes of key id in hex, then 32 random bytes of seed in base64.
std::string freshEntry(crypto::RandomSource& random) {
  const crypto::Bytes keyId = random.bytes(kKeyIdBytes);
  crypto::Bytes seed = random.bytes(crypto::kEd25519SeedSize);
  json::Json entry = json::Json::object();
  entry["key_id"] = crypto::hexEncode(keyId);
  entry["seed"] = crypto::base64Encode(seed);
  crypto::secureZero(seed);
  // Hex and base64 are plain ASCII, so the strict UTF-8 policy has nothing to refuse here.
  std::string text = json::writeCompact(entry, json::Utf8Policy::RefuseInvalid).value();
  // Only now may the document's seed text be cleared, since the writer had to read it. The
  // returned text still holds the seed, and the caller must wipe it.
  crypto::secureZero(entry["seed"].get_ref<std::string&>());
  return text;
}

void requireOwner(const std::string& owner) {
  if (text::isBlank(owner)) throw DraxoIdentityFormatException("a Draxo identity needs an account owner");
}

std::shared_ptr<plugins::SecureStorage> requireStorage(const DraxoIdentityStore::Config& config) {
  // Without configure there is no storage, and the operation fails here before any entry is
  // touched.
  if (!config.storage) throw toolkit::async::StateError("no secure storage for the Draxo identity");
  return config.storage;
}

// Takes over the legacy key for `name` when it is stored and decodes; answers the entry now
// stored under `name`, or none.
Task<std::optional<std::string>> adoptLegacy(std::shared_ptr<plugins::SecureStorage> storage, std::string name,
                                             Ownership ownership) {
  Task<std::optional<std::string>> reading = readEntry(storage, kDraxoLegacyKeyName, ownership);
  std::optional<std::string> legacy = co_await reading;
  // An unusable legacy entry stays in storage; answering none makes loadNow create a fresh key
  // instead.
  if (isBlank(legacy) || !isDecodable(*legacy)) {
    if (legacy) crypto::secureZero(*legacy);
    co_return std::nullopt;
  }
  std::string copy = *legacy;
  crypto::secureZero(*legacy);
  // The copy is written before the legacy entry is deleted. If the write fails, the exception
  // leaves with the legacy key still stored.
  Task<void> writing = writeEntry(storage, name, copy, ownership);
  std::exception_ptr failed;
  try {
    co_await writing;
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) {
    crypto::secureZero(copy);
    std::rethrow_exception(failed);
  }
  // The account holds the key now; the legacy entry only goes when nothing changed meanwhile.
  if (ownership.current()) {
    Task<void> deleting = deleteEntry(storage, kDraxoLegacyKeyName, ownership);
    try {
      co_await deleting;
    } catch (...) {
      // The key is already stored under the account's name, so a failed deletion does not fail the
      // load. An ownership exception from the delete is also caught here and surfaces at loadNow's
      // next check.
      log::debug("DRAXO", "legacy device key left in place: " + toolkit::async::describe(std::current_exception()));
    }
  }
  co_return copy;
}

// The owner's stored entry, read after one turn of the loop so that the caller's work of this
// turn goes first; the storage and the key name come with it.
struct OwnEntry {
  std::shared_ptr<plugins::SecureStorage> storage;
  std::string name;
  std::optional<std::string> entry;
};

Task<OwnEntry> readOwnEntry(DraxoIdentityStore::Config config, std::string owner,
                            std::optional<std::string> corporateScope, Ownership ownership) {
  requireOwner(owner);
  // The name is built before the first wait, so an invalid company scope fails without a storage
  // call.
  OwnEntry own{requireStorage(config), draxoIdentityKeyName(owner, corporateScope), std::nullopt};
  ownership.check();
  Task<void> yielding = yieldOnce();
  co_await yielding;
  ownership.check();
  Task<std::optional<std::string>> reading = readEntry(own.storage, own.name, ownership);
  own.entry = co_await reading;
  co_return own;
}

Task<DraxoIdentity> loadNow(DraxoIdentityStore::Config config, std::string owner, DraxoIdentityLoadOptions options) {
  const Ownership ownership{options.isCurrent};
  Task<OwnEntry> opening = readOwnEntry(config, owner, options.corporateScope, ownership);
  OwnEntry own = co_await opening;
  const std::shared_ptr<plugins::SecureStorage> storage = own.storage;
  const std::string name = own.name;
  std::optional<std::string>& entry = own.entry;
  // A company key never takes over the legacy key; with a scope set, a missing entry goes straight
  // to creation.
  if (options.adoptLegacy && isBlank(entry) && name != kDraxoLegacyKeyName && !options.corporateScope) {
    Task<std::optional<std::string>> adopting = adoptLegacy(storage, name, ownership);
    std::optional<std::string> adopted = co_await adopting;
    if (adopted) {
      if (entry) crypto::secureZero(*entry);
      entry = std::move(adopted);
    }
  }
  // Only a blank entry is replaced. One that has text but does not decode is kept and makes the
  // load throw, until rotate deletes it.
  if (isBlank(entry)) {
    ownership.check();
    crypto::RandomSource& random = config.random ? *config.random : crypto::defaultRandomSource();
    std::string fresh = freshEntry(random);
    // The write must succeed before the key is used, so no identity is handed out that storage
    // does not hold.
    Task<void> writing = writeEntry(storage, name, fresh, ownership);
    std::exception_ptr failed;
    try {
      co_await writing;
    } catch (...) {
      failed = std::current_exception();
    }
    if (failed) {
      crypto::secureZero(fresh);
      std::rethrow_exception(failed);
    }
    // The fresh text goes through the same decoding as a stored one, so both kinds of key leave by
    // one path.
    entry = std::move(fresh);
  }

  ownership.check();
  std::exception_ptr undecodable;
  DraxoIdentity identity;
  try {
    identity = decodeEntry(*entry);
  } catch (...) {
    // Held until the entry text has been cleared, then rethrown.
    undecodable = std::current_exception();
  }
  crypto::secureZero(*entry);
  if (undecodable) std::rethrow_exception(undecodable);
  // The last test before the seed is handed out. It does not call check(), because the decoded
  // seed must be wiped before the exception is thrown.
  if (!ownership.current()) {
    identity.wipeSeed();
    throw DraxoIdentityOwnershipChanged();
  }
  co_return identity;
}

Task<void> rotateNow(DraxoIdentityStore::Config config, std::string owner, std::optional<std::string> refusedKeyId,
                     DraxoIdentityRotateOptions options) {
  const Ownership ownership{options.isCurrent};
  Task<OwnEntry> opening = readOwnEntry(config, owner, options.corporateScope, ownership);
  OwnEntry own = co_await opening;
  const std::shared_ptr<plugins::SecureStorage> storage = own.storage;
  const std::string name = own.name;
  std::optional<std::string>& entry = own.entry;
  // With nothing stored the rotation is already done and ends without an error.
  if (isBlank(entry)) co_return;
  // The id is copied out first, because the next line clears the whole entry text.
  const std::optional<std::string> storedId = storedKeyId(*entry);
  crypto::secureZero(*entry);
  // A key other than the refused one was stored meanwhile: it is kept.
  if (refusedKeyId && storedId && *storedId != *refusedKeyId) co_return;
  Task<void> deleting = deleteEntry(storage, name, ownership);
  co_await deleting;
}

Task<void> forgetNow(DraxoIdentityStore::Config config, std::string owner) {
  // A blank owner ends quietly here, even without storage, whereas load and rotate throw for it.
  if (text::isBlank(owner)) co_return;
  const std::shared_ptr<plugins::SecureStorage> storage = requireStorage(config);
  const std::string name = draxoIdentityKeyName(owner, std::nullopt);
  if (name == kDraxoLegacyKeyName) co_return;
  // The empty Ownership has no callback, so forgetting cannot be stopped by a change of account.
  Task<void> deleting = deleteEntry(storage, name, Ownership{});
  co_await deleting;
}

}  // namespace

// Does not go through the queue: operations that have not started yet will see the new config,
// while a running one keeps its own copy.
void DraxoIdentityStore::configure(Config config) { state().config = std::move(config); }

// Refers to the live config, so a later configure changes what the reference shows.
const DraxoIdentityStore::Config& DraxoIdentityStore::config() { return state().config; }

Future<DraxoIdentity> DraxoIdentityStore::load(std::string owner, DraxoIdentityLoadOptions options) {
  // The lambda is no coroutine itself; it returns loadNow's task, whose by-value parameters keep
  // the owner, options and config alive across waits. The config is read when the queue runs the
  // lambda.
  return state().queue.add([owner = std::move(owner), options = std::move(options)]() -> Task<DraxoIdentity> {
    return loadNow(state().config, owner, options);
  });
}

Future<void> DraxoIdentityStore::rotate(std::string owner, std::optional<std::string> refusedKeyId,
                                        DraxoIdentityRotateOptions options) {
  return state().queue.add(
      [owner = std::move(owner), refusedKeyId = std::move(refusedKeyId), options = std::move(options)]() -> Task<void> {
        return rotateNow(state().config, owner, refusedKeyId, options);
      });
}

Future<void> DraxoIdentityStore::forget(std::string owner) {
  return state().queue.add([owner = std::move(owner)]() -> Task<void> { return forgetNow(state().config, owner); });
}

}  // namespace korvel::app
