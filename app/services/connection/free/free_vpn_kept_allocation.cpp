// The kept allocation: the last good free allocation of an owner, sealed in
// "free_kept_allocation_v1.json" of the application-support folder as {"owner", "saved_at",
// "service"}, so that a free connect can go ahead while the backend is out of reach. One file
// for every account; the owner inside decides who may use it, and its profile must still
// verify with more than 900 s left.

#include <exception>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/caches/cache_file_location.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/feature_flags/offline_first.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "lib/text/utf8.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

// A kept allocation holds one service with one signed profile: far below this.
constexpr std::size_t kMaxKeptChars = 20 * 1024 * 1024;

// Created on first use and handed out by reference, so configure() replaces the contents in place
// and a reference from config() shows the new values.
FreeVpnConnection::Config& keptConfig() {
  static auto* c = new FreeVpnConnection::Config;  // process-wide, never freed
  return *c;
}

std::string currentOwner() { return my_vpn::tokenOwnerNow(); }

time::WallTime now() { return my_vpn::wallNow(); }

// The envelope the kept service starts with: the cached profile's offline copy of this
// owner, else the service's own Draxo entry.
Task<std::optional<std::string>> envelopeFor(ActiveServicePtr service, std::string owner) {
  // A cached copy that belongs to another owner is ignored, and the search goes on to the
  // service's own entry.
  std::optional<DraxoCachedProfile> offline = co_await DraxoProfileCache::loadOffline(service->id());
  if (offline && offline->owner == owner) co_return offline->envelope;
  for (const ServiceProtocol& entry : service->serviceProtocols()) {
    // Only the first Draxo entry is considered. If it has no config_json, or its text is not
    // base64 or not valid UTF-8, the answer is nullopt and later entries are not tried.
    if (entry.id() != "korvel-draxo") continue;
    for (const auto& [kind, value] : entry.artefacts()) {
      if (kind != "config_json") continue;
      std::optional<crypto::Bytes> bytes = crypto::base64Decode(value);
      if (!bytes) co_return std::nullopt;
      std::string text = crypto::toString(*bytes);
      if (!text::isValidUtf8(text)) co_return std::nullopt;
      co_return text;
    }
    co_return std::nullopt;
  }
  co_return std::nullopt;
}

// A chain of gates in which any miss gives null: feature switch, file, seal, owner, service id,
// then the signed profile and its remaining time. Exceptions are left to keptOrNone.
Task<ActiveServicePtr> readKept(std::function<bool()> isCurrent) {
  // An empty isCurrent counts as current. The test is repeated after suspensions because the
  // caller's situation may change while this task waits.
  auto current = [&isCurrent] { return !isCurrent || isCurrent(); };
  if (!OfflineFirstPolicy::enabled()) co_return nullptr;
  const std::optional<std::string> path = FreeVpnConnection::_keptFile();
  // A copy of the shared pointer keeps the file system alive across the awaits, even if
  // configure() replaces the config meanwhile.
  std::shared_ptr<FileSystem> files = keptConfig().files;
  if (!path || !files) co_return nullptr;
  const FileStatus found = co_await files->status(*path);
  // The size is checked before readAll, so an oversized file is never loaded into memory.
  if (!found.exists() || found.size > kMaxKeptChars) co_return nullptr;
  std::string sealed = co_await files->readAll(*path);
  std::optional<std::string> plain = co_await CacheSealer::open(std::move(sealed));
  if (!plain || !current()) co_return nullptr;

  json::Result<json::Json> parsed = json::parseStrict(*plain);
  if (!parsed.ok() || !parsed.value().is_object()) co_return nullptr;
  const json::Json& kept = parsed.value();
  const std::string owner = currentOwner();
  // An empty owner never matches, just as keep() never writes one. The contains() tests must come
  // first, because operator[] on a const object requires the key to exist.
  if (owner.empty() || !kept.contains("owner") || kept["owner"] != owner || !kept.contains("service")) {
    co_return nullptr;
  }
  ActiveServicePtr service = ActiveService::fromJson(kept["service"]);
  if (!service->id().starts_with("free:")) co_return nullptr;

  std::optional<std::string> envelope = co_await envelopeFor(service, owner);
  if (!envelope) co_return nullptr;
  // The expiry is taken from the payload that verification returns, not from the unsigned fields
  // of the kept service. A verification that throws ends as null in keptOrNone.
  const json::Json payload = co_await DraxoVPNProtocol::verifyEnvelope(*envelope);
  auto expires = payload.find("expires_at");
  if (expires == payload.end() || !expires->is_string()) co_return nullptr;
  const std::optional<time::MicroTime> at = time::parseIso8601(expires->get<std::string>());
  const std::optional<time::WallTime> end = at ? time::toWallTime(*at) : std::nullopt;
  // The comparison is <=, so a profile with exactly the minimum left is refused.
  if (!end || *end - now() <= FreeVpnConnection::kKeptMinimumLeft) co_return nullptr;
  if (!current()) co_return nullptr;

  // All stored protocols are replaced by one Draxo entry holding the very envelope just verified.
  // Without this, a service whose offline copy was chosen would still carry its older, unchecked
  // envelope.
  json::Json rebuilt = service->toJson();
  json::Json entry = json::Json::object();
  entry["id"] = "korvel-draxo";
  entry["name"] = "korvel-draxo";
  entry["artefacts"] = json::Json{{"config_json", crypto::base64Encode(crypto::asBytes(*envelope))}};
  rebuilt["protocols"] = json::Json::array({std::move(entry)});
  co_return ActiveService::fromJson(rebuilt);
}

// Turns any exception into null, so a damaged or unreadable file means no kept access and not a
// failed connect. Only the exception's type name is logged.
Task<ActiveServicePtr> keptOrNone(std::function<bool()> isCurrent) {
  ActiveServicePtr service;
  try {
    service = co_await readKept(std::move(isCurrent));
  } catch (...) {
    log::debug("FREE", "FREE kept access skipped: " + toolkit::async::typeNameOf(std::current_exception()));
  }
  co_return service;
}

// Both arguments are taken by value because the coroutine suspends and must own them until it
// finishes.
Task<> keep(ActiveServicePtr service, std::string owner) {
  if (owner.empty()) co_return;
  const std::optional<std::string> path = FreeVpnConnection::_keptFile();
  std::shared_ptr<FileSystem> files = keptConfig().files;
  if (!path || !files) co_return;
  // saved_at is not consulted by readKept; whether the allocation is still usable depends on the
  // profile's own expiry.
  const json::Json kept{{"owner", owner}, {"saved_at", time::formatIso8601(now())}, {"service", service->toJson()}};
  std::string plain = json::writeCompact(kept, json::Utf8Policy::ReplaceInvalid).value();
  std::optional<std::string> sealed = co_await CacheSealer::seal(std::move(plain));
  // Without a sealed text nothing is written, so the plain form never reaches the disk and an
  // earlier kept file stays as it was.
  if (!sealed) {
    CacheSealer::reportKeyUnavailable(FreeVpnConnection::kKeptCacheLabel);
    co_return;
  }
  try {
    // The text goes to a neighbouring .tmp file and is renamed only after the flush, so an
    // interrupted write leaves the kept file untouched. The folder has to be created first. A
    // failure here is logged and does not reach the caller.
    const std::string temporary = *path + ".tmp";
    const std::string folder = parentPath(*path);
    co_await files->createDirectories(folder);
    co_await files->writeAndFlush(temporary, std::move(*sealed), kOwnerOnly);
    co_await files->rename(temporary, *path);
  } catch (...) {
    log::debug("FREE", "kept allocation not written: " + toolkit::async::describe(std::current_exception()));
  }
}

// The file and the preference are removed in separate try blocks, so a failure with the first does
// not keep the second from being cleared. Neither failure is passed on.
Task<> forget() {
  const std::optional<std::string> path = FreeVpnConnection::_keptFile();
  std::shared_ptr<FileSystem> files = keptConfig().files;
  if (path && files) {
    try {
      // Asking for the status first makes an absent file a normal case with no removal attempted,
      // so forgetting twice is harmless.
      const FileStatus found = co_await files->status(*path);
      if (found.exists()) co_await files->remove(*path);
    } catch (...) {
      log::debug("FREE", "kept allocation not deleted: " + toolkit::async::describe(std::current_exception()));
    }
  }
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::string key = FreeVpnConnection::kKeptPreference;
    co_await prefs->remove(key);
  } catch (...) {
    log::debug("FREE", "kept allocation preference not removed: " + toolkit::async::describe(std::current_exception()));
  }
}

}  // namespace

// Replaces the whole config at once. While it holds no `files`, keptAllocation yields null and
// _keepAllocation writes nothing.
void FreeVpnConnection::configure(Config c) { keptConfig() = std::move(c); }

const FreeVpnConnection::Config& FreeVpnConnection::config() { return keptConfig(); }

// nullopt means there is no place to store the file; reading and writing then stop early, and
// forget() goes straight to the preference.
std::optional<std::string> FreeVpnConnection::_keptFile() {
  return cacheFileLocation(keptConfig().memoryOnly, keptConfig().folder, kKeptFileName);
}

Future<ActiveServicePtr> FreeVpnConnection::keptAllocation(std::function<bool()> isCurrent) {
  return keptOrNone(std::move(isCurrent));
}

Future<void> FreeVpnConnection::_keepAllocation(ActiveServicePtr service, std::string owner) {
  return keep(std::move(service), std::move(owner));
}

Future<void> FreeVpnConnection::forgetKept() { return forget(); }

}  // namespace korvel::app
