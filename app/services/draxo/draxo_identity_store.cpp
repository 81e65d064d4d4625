#include "app/services/draxo/draxo_identity_store.h"

#include <exception>
#include <utility>

#include "app/services/call_results/account_request_superseded.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/secure_memory.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "platform/toolkit/async/serial_queue.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

constexpr std::size_t kMaxItemChars = 4096;

struct State {
  DraxoIdentityStore::Config config;
  std::shared_ptr<toolkit::async::SerialQueue> queue = std::make_shared<toolkit::async::SerialQueue>();
};

State& state() {
  static auto* s = new State;  // process-wide, never freed
  return *s;
}

// The SSH wire form of an Ed25519 public key: the length-prefixed name, then the
// length-prefixed key.
crypto::Bytes sshPublicKeyBlob(const crypto::Ed25519PublicKey& key) {
  crypto::Bytes blob;
  auto put = [&blob](crypto::ByteView part) {
    const auto n = static_cast<std::uint32_t>(part.size());
    for (int shift = 24; shift >= 0; shift -= 8) blob.push_back(static_cast<std::uint8_t>(n >> shift));
    blob.insert(blob.end(), part.begin(), part.end());
  };
  put(crypto::asBytes("ssh-ed25519"));
  put(key);
  return blob;
}

// The seed of a stored item; none when the item is absent.
std::optional<crypto::Bytes> storedSeed(const std::optional<std::string>& item) {
  if (!item) return std::nullopt;
  if (item->size() > kMaxItemChars) throw DraxoIdentityException("the stored Draxo identity is too large");
  json::Result<json::Json> parsed = json::parseStrict(*item);
  if (!parsed.ok() || !parsed.value().is_object() || !parsed.value().contains("seed") ||
      !parsed.value()["seed"].is_string()) {
    throw DraxoIdentityException("the stored Draxo identity cannot be read");
  }
  std::optional<crypto::Bytes> seed = crypto::base64Decode(parsed.value()["seed"].get<std::string>());
  if (!seed || seed->size() != crypto::kEd25519SeedSize) {
    throw DraxoIdentityException("the stored Draxo identity has no valid seed");
  }
  return seed;
}

Task<DraxoIdentity> loadNow(std::shared_ptr<plugins::SecureStorage> storage, std::string item,
                            std::function<bool()> isCurrent) {
  auto current = [&isCurrent] { return !isCurrent || isCurrent(); };
  if (!current()) throw AccountRequestSuperseded();
  std::optional<std::string> stored = co_await storage->read(item);
  std::optional<crypto::Bytes> seed = storedSeed(stored);
  if (stored) crypto::secureZero(*stored);
  if (!seed) {
    crypto::Ed25519KeyPair fresh = crypto::Ed25519KeyPair::generate();
    seed = crypto::Bytes(fresh.seed().begin(), fresh.seed().end());
    std::string text = json::writeCompact(json::Json{{"seed", crypto::base64Encode(*seed)},
                                                     {"key_id", DraxoIdentityStore::identityOf(*seed).keyId}},
                                          json::Utf8Policy::RefuseInvalid)
                           .value();
    std::exception_ptr failed;
    try {
      co_await storage->write(item, text);
    } catch (...) {
      failed = std::current_exception();
    }
    crypto::secureZero(text);
    if (failed) {
      crypto::secureZero(*seed);
      std::rethrow_exception(failed);
    }
  }
  DraxoIdentity identity = DraxoIdentityStore::identityOf(*seed);
  crypto::secureZero(*seed);
  if (!current()) {
    identity.wipeSeed();
    throw AccountRequestSuperseded();
  }
  co_return identity;
}

}  // namespace

void DraxoIdentityStore::configure(Config config) { state().config = std::move(config); }

const DraxoIdentityStore::Config& DraxoIdentityStore::config() { return state().config; }

std::string DraxoIdentityStore::itemFor(const std::string& owner, const std::optional<std::string>& corporateScope) {
  std::string item = std::string(kItemPrefix) + owner;
  if (corporateScope && !corporateScope->empty()) item += ".corp." + *corporateScope;
  return item;
}

DraxoIdentity DraxoIdentityStore::identityOf(crypto::ByteView seed) {
  const crypto::Ed25519PublicKey key = crypto::ed25519PublicKeyFromSeed(seed);
  DraxoIdentity identity;
  identity.keyId = "dk-" + crypto::sha256Hex(key).substr(0, 16);
  identity.publicKey = "ssh-ed25519 " + crypto::base64Encode(sshPublicKeyBlob(key));
  identity.seed = std::make_shared<crypto::Bytes>(seed.begin(), seed.end());
  return identity;
}

void DraxoIdentity::wipeSeed() const {
  if (seed) crypto::secureZero(*seed);
}

Future<DraxoIdentity> DraxoIdentityStore::load(std::string owner, DraxoIdentityLoadOptions options) {
  if (owner.empty()) {
    toolkit::async::Completer<DraxoIdentity> refused;
    refused.completeError(DraxoIdentityException("a Draxo identity needs an account owner"));
    return refused.future();
  }
  std::shared_ptr<plugins::SecureStorage> storage = state().config.storage;
  if (!storage) {
    toolkit::async::Completer<DraxoIdentity> refused;
    refused.completeError(DraxoIdentityException("no secure storage for the Draxo identity"));
    return refused.future();
  }
  std::string item = itemFor(owner, options.corporateScope);
  std::function<bool()> isCurrent = std::move(options.isCurrent);
  // The queue lives as long as the process; its items run one after another.
  return state().queue->add(
      [storage, item, isCurrent]() -> Future<DraxoIdentity> { return loadNow(storage, item, isCurrent); });
}

}  // namespace korvel::app
