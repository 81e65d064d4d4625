#include "app/services/caches/cache_sealer.h"

#include <set>
#include <vector>

#include "lib/crypto/base64.h"
#include "lib/crypto/chacha20_poly1305.h"
#include "lib/crypto/secret_bytes.h"
#include "lib/log/log.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Completer;
using toolkit::async::Future;
using toolkit::async::Task;
using Key = std::shared_ptr<const crypto::SecretBytes>;
using Migrator = std::function<Future<void>()>;

namespace {

constexpr std::size_t kKeySize = crypto::ChaCha20Poly1305::kKeySize;
constexpr std::size_t kMinimumBox = crypto::ChaCha20Poly1305::kNonceSize + crypto::ChaCha20Poly1305::kTagSize;

#if defined(_WIN32)
constexpr const char* kPlatformName = "windows";
#elif defined(__APPLE__)
constexpr const char* kPlatformName = "macos";
#else
constexpr const char* kPlatformName = "linux";
#endif

struct SealerState {
  CacheSealer::Config config;
  Future<Key> keyLoad;
  Key key;  // once loaded
  std::set<std::string> reported;
  std::vector<Migrator> migrators;
  Future<void> migration;
  std::uint64_t generation = 0;  // drops the outcome of work started before configure()
};

SealerState& state() {
  static auto* s = new SealerState();  // process-wide, never freed
  return *s;
}

std::optional<Key> decodeKey(const std::string& text) {
  std::optional<crypto::Bytes> bytes = crypto::base64Decode(text);
  if (!bytes) throw CacheKeyFormatException("the seal key item is not base64");
  if (bytes->size() != kKeySize) return std::nullopt;
  return std::make_shared<const crypto::SecretBytes>(crypto::ByteView(*bytes));
}

Task<Key> readOrCreateKey(std::shared_ptr<plugins::SecureStorage> storage, crypto::RandomSource* random) {
  Key key;
  std::exception_ptr failure;
  try {
    if (!storage) throw toolkit::async::StateError("no secure storage");
    const std::string item(CacheSealer::kKeyItem);
    const std::optional<std::string> stored = co_await storage->read(item);
    if (stored) {
      if (std::optional<Key> decoded = decodeKey(*stored)) key = *decoded;
    } else if (!(co_await storage->containsKey(item))) {
      // The item is empty: a new installation's key, kept only once it reads back.
      crypto::SecretBytes fresh = random->secretBytes(kKeySize);
      co_await storage->write(item, crypto::base64Encode(fresh.view()));
      const std::optional<std::string> back = co_await storage->read(item);
      if (back) {
        const std::optional<crypto::Bytes> bytes = crypto::base64Decode(*back);
        if (bytes && crypto::ByteView(*bytes).size() == kKeySize &&
            std::equal(bytes->begin(), bytes->end(), fresh.data())) {
          key = std::make_shared<const crypto::SecretBytes>(std::move(fresh));
        }
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) log::debug("CACHE", "seal key unavailable: " + toolkit::async::typeNameOf(failure));
  co_return key;
}

Task<> runAll(std::vector<Migrator> migrators) {
  for (const Migrator& migrator : migrators) {
    try {
      co_await migrator();
    } catch (...) {
      // A failing migration is skipped; the next one runs.
    }
  }
}

Future<void> runMigrators() {
  SealerState& s = state();
  if (s.migration.valid()) return s.migration;
  if (s.migrators.empty()) return toolkit::async::makeReadyFuture();
  Completer<void> done;
  s.migration = done.future();
  const std::uint64_t generation = s.generation;
  runAll(s.migrators).future().onComplete([done, generation](const Future<void>& finished) {
    if (state().generation == generation && state().migration == done.future()) state().migration = {};
    done.tryCompleteFrom(finished);
  });
  return done.future();
}

Future<Key> loadKey() {
  SealerState& s = state();
  if (s.key) return toolkit::async::makeReadyFuture(s.key);
  if (s.keyLoad.valid()) return s.keyLoad;
  Completer<Key> done;
  s.keyLoad = done.future();
  const std::uint64_t generation = s.generation;
  readOrCreateKey(s.config.storage, s.config.random).future().onComplete([done, generation](const Future<Key>& finished) {
    const Key key = finished.hasError() ? Key() : finished.value();
    SealerState& st = state();
    if (st.generation == generation) {
      if (key) {
        st.key = key;
        runMigrators().ignore();
      }
      if (st.keyLoad == done.future()) st.keyLoad = {};
    }
    done.complete(key);
  });
  return done.future();
}

// Runs the cipher work on the configured workers, or here.
Future<std::optional<std::string>> runCipher(std::function<std::optional<std::string>()> work) {
  if (const auto& workers = state().config.workers) return workers->run(std::move(work));
  try {
    return toolkit::async::makeReadyFuture(work());
  } catch (...) {
    return toolkit::async::makeFailedFuture<std::optional<std::string>>(std::current_exception());
  }
}

std::optional<std::string> sealWith(const Key& key, crypto::RandomSource* random, const std::string& text) {
  const crypto::ChaCha20Poly1305 cipher(key->view());
  const crypto::Bytes box = cipher.sealWithRandomNonce(crypto::asBytes(text), {}, *random);
  return std::string(CacheSealer::kSealedPrefix) + crypto::base64Encode(box);
}

std::optional<std::string> openWith(const Key& key, const std::string& text) {
  const std::optional<crypto::Bytes> box = crypto::base64Decode(std::string_view(text).substr(CacheSealer::kSealedPrefix.size()));
  if (!box || box->size() < kMinimumBox) return std::nullopt;
  const crypto::ChaCha20Poly1305 cipher(key->view());
  const std::optional<crypto::Bytes> plain = cipher.openWithNoncePrefix(*box);
  if (!plain) return std::nullopt;
  std::string out = crypto::toString(*plain);
  if (!text::isValidUtf8(out)) return std::nullopt;
  return out;
}

Task<std::optional<std::string>> sealTask(std::string text) {
  if (state().config.memoryOnly) co_return text;
  const Key key = co_await loadKey();
  if (!key) co_return std::nullopt;
  crypto::RandomSource* random = state().config.random;
  // The work's future is held in a local: a temporary that owns state must not share a
  // full-expression with co_await (g++ 12 destroys it twice).
  const Future<std::optional<std::string>> work = runCipher([key, random, text] { return sealWith(key, random, text); });
  co_return co_await work;
}

Task<std::optional<std::string>> openTask(std::string text) {
  if (!CacheSealer::isSealed(text)) co_return text;
  if (state().config.memoryOnly) co_return std::nullopt;
  const Key key = co_await loadKey();
  if (!key) co_return std::nullopt;
  std::optional<std::string> opened;
  try {
    const Future<std::optional<std::string>> work = runCipher([key, text] { return openWith(key, text); });
    opened = co_await work;
  } catch (...) {
    opened.reset();
  }
  co_return opened;
}

Task<std::string> sealOrPlainTask(std::string text, std::string cacheName) {
  std::optional<std::string> sealed = co_await sealTask(text);
  if (sealed) co_return std::move(*sealed);
  CacheSealer::reportKeyUnavailable(cacheName);
  co_return text;
}

Task<> migrateTask() {
  if (state().config.memoryOnly) co_return;
  const Key key = co_await loadKey();
  if (key) co_await runMigrators();
}

}  // namespace

void CacheSealer::configure(Config config) {
  SealerState& s = state();
  const std::uint64_t generation = s.generation + 1;
  s = SealerState();
  s.config = std::move(config);
  if (s.config.random == nullptr) s.config.random = &crypto::defaultRandomSource();
  s.generation = generation;
}

const CacheSealer::Config& CacheSealer::config() { return state().config; }

Future<std::optional<std::string>> CacheSealer::seal(std::string text) { return sealTask(std::move(text)); }

Future<std::optional<std::string>> CacheSealer::open(std::string text) { return openTask(std::move(text)); }

Future<std::string> CacheSealer::sealOrPlain(std::string text, std::string cacheName) {
  return sealOrPlainTask(std::move(text), std::move(cacheName));
}

void CacheSealer::reportKeyUnavailable(const std::string& cacheName) {
  SealerState& s = state();
  if (!s.reported.insert(cacheName).second) return;
  if (!s.config.recordDiagnostic) return;
  try {
    s.config.recordDiagnostic(kKeyUnavailableEvent, json::Json{{"cache", cacheName}, {"platform", kPlatformName}});
  } catch (...) {
  }
}

Future<void> CacheSealer::writeTemp(std::string file, std::string text, bool /*expectedSealed*/) {
  const auto& files = state().config.files;
  if (!files) {
    return toolkit::async::makeFailedFuture<void>(
        std::make_exception_ptr(toolkit::async::StateError("CacheSealer has no file system")));
  }
  // Cache files carry configurations and keys (sealed or, without a key, an empty object):
  // the user's alone from the first byte.
  return files->writeAndFlush(std::move(file), std::move(text), kOwnerOnly);
}

void CacheSealer::addMigrator(std::function<Future<void>()> migrator) { state().migrators.push_back(std::move(migrator)); }

Future<void> CacheSealer::migrate() { return migrateTask(); }

}  // namespace korvel::app
