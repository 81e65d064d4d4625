/*
 * Keeps the envelope a tunnel started with and hands it back for a start without the backend.
 * Remembering parses the envelope and queues it as the offline copy, guarded by the attempt and by
 * the service's cache revision. Handing back loads that copy, applies the cache verdict and then
 * runs the caller's checks on the verified payload. A check that answers no gives none and leaves
 * the copy, while a thrown failure is logged and invalidates it.
 */
#include "app/services/draxo/cache/draxo_offline_start.h"

#include "app/services/draxo/cache/draxo_cache_verdict.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/failure/draxo_failure_reason.h"
#include "app/services/feature_flags/offline_first.h"
#include "lib/json/value_text.h"
#include "lib/log/log.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kLogTag = "draxo";

Task<void> rememberTask(std::string serviceId, std::string envelope, IsCurrent isCurrent, std::string keyId,
                        std::string owner) {
  // Taken before the store is queued. If an invalidation arrives while the write waits, the
  // revision goes from, say, {0, 2} to {0, 3}, and stillOurs stops the write from bringing the
  // dropped copy back.
  const DraxoProfileCache::Revision revision = DraxoProfileCache::revisionFor(serviceId);
  std::optional<DraxoCachedProfile> profile =
      DraxoCachedProfile::fromEnvelope(envelope, owner, serviceId, keyId, DraxoProfileCache::wallNow());
  if (!profile) co_return;
  IsCurrent stillOurs = [isCurrent, serviceId, revision] {
    return holds(isCurrent) && DraxoProfileCache::revisionFor(serviceId) == revision;
  };
  const Future<void> stored = DraxoProfileCache::storeOffline(std::move(*profile), std::move(stillOurs));
  co_await stored;
}

std::optional<time::WallTime> expiryOf(const json::Json& payload) {
  const auto it = payload.find("expires_at");
  if (it == payload.end()) return std::nullopt;
  const std::optional<time::MicroTime> parsed = time::parseIso8601(json::valueText(*it));
  return parsed ? time::toWallTime(*parsed) : std::nullopt;
}

// Empty when the payload names no key, which then differs from any non-empty key of the request.
std::string credentialKeyId(const json::Json& payload) {
  const auto credential = payload.find("credential");
  if (credential == payload.end() || !credential->is_object()) return "";
  const auto key = credential->find("key_id");
  return key != credential->end() && key->is_string() ? key->get<std::string>() : "";
}

Task<std::optional<std::string>> checkedEnvelope(DraxoOfflineStart::Request request, DraxoOfflineStart::Checks checks) {
  // With the policy off, only services with a company scope are refused here; the others go on.
  if (!OfflineFirstPolicy::enabled() && request.corporate) co_return std::nullopt;
  const Future<std::optional<DraxoCachedProfile>> loaded = DraxoProfileCache::loadOffline(request.serviceId);
  const std::optional<DraxoCachedProfile> profile = co_await loaded;
  // Another attempt may take over during a wait, so isCurrent is asked again after each one.
  if (!profile || !holds(request.isCurrent)) co_return std::nullopt;
  if (draxoVerdict(profile, request.keyId, request.owner, DraxoProfileCache::wallNow()) == DraxoCacheVerdict::enroll) {
    co_return std::nullopt;
  }
  const Future<json::Json> verified = checks.verify(profile->envelope);
  const json::Json payload = co_await verified;
  if (!holds(request.isCurrent)) co_return std::nullopt;
  // Expiry and key are judged again from the payload that verify returned, because the verdict
  // above used the record's own fields. Exactly 900 s left is refused here too.
  const std::optional<time::WallTime> expiresAt = expiryOf(payload);
  if (!expiresAt || *expiresAt - DraxoProfileCache::wallNow() <= DraxoOfflineStart::kLeastRemaining) {
    co_return std::nullopt;
  }
  if (credentialKeyId(payload) != request.keyId || !checks.matchesService(payload, request.serviceId)) {
    co_return std::nullopt;
  }
  const Future<bool> routed = checks.routingSatisfied(request.serviceId, profile->envelope, payload);
  if (!co_await routed) co_return std::nullopt;
  if (!holds(request.isCurrent)) co_return std::nullopt;
  co_return profile->envelope;
}

Task<std::optional<std::string>> envelopeTask(DraxoOfflineStart::Request request, DraxoOfflineStart::Checks checks) {
  // C++ does not allow co_await inside a catch block, so the exception is carried out of it and
  // the invalidation is awaited afterwards.
  std::exception_ptr failure;
  try {
    const Future<std::optional<std::string>> checked = checkedEnvelope(request, checks);
    co_return co_await checked;
  } catch (...) {
    failure = std::current_exception();
  }
  log::info(kLogTag, DraxoOfflineStart::kSkippedLog + DraxoFailureReason::failureReason(failure));
  // With isCurrent passed along, a superseded attempt drops nothing that a newer one may have
  // stored.
  const Future<void> dropped = DraxoProfileCache::invalidate(request.serviceId, request.isCurrent);
  co_await dropped;
  co_return std::nullopt;
}

}  // namespace

Future<void> DraxoOfflineStart::remember(std::string serviceId, std::string envelope, IsCurrent isCurrent,
                                         std::string keyId, std::string owner) {
  return rememberTask(std::move(serviceId), std::move(envelope), std::move(isCurrent), std::move(keyId),
                      std::move(owner))
      .future();
}

Future<std::optional<std::string>> DraxoOfflineStart::envelopeFor(Request request, Checks checks) {
  return envelopeTask(std::move(request), std::move(checks)).future();
}

}  // namespace korvel::app
