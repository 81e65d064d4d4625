/*
 * Chooses between a cached envelope and enrollment for a connect, and updates the cache after a
 * start. The choice and the probe meet in state kept by DraxoProfileCache and DraxoEnrollment: the
 * probe writes the canary mark and the warm copy, and a later choice reads them. The prefetch
 * reads the cached copies and writes none. Other work can run while a coroutine waits, so the
 * enrollment key and the attempt's ownership are noted before a wait and compared again before a
 * copy is used, dropped or stored.
 */
#include "app/services/draxo/warm/draxo_warm_profiles.h"

#include <exception>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/draxo/cache/draxo_cache_verdict.h"
#include "app/services/draxo/cache/draxo_cached_profile.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/failure/draxo_failure_reason.h"
#include "app/services/draxo/options/draxo_start_options.h"
#include "app/services/draxo/endpoints/draxo_endpoints.h"
#include "app/services/feature_flags/offline_first.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

// An empty test passes, so a caller that hands in no ownership callback counts as current.
bool holdsTest(const std::function<bool()>& test) { return !test || test(); }

// Descends from the payload to its credential and key_id and gives nullopt at the first level that
// is missing or of the wrong type, so a malformed payload ends as a mismatch and not as an
// exception.
std::optional<std::string> credentialKeyId(const json::Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto credential = payload.find("credential");
  if (credential == payload.end() || !credential->is_object()) return std::nullopt;
  const auto keyId = credential->find("key_id");
  if (keyId == credential->end() || !keyId->is_string()) return std::nullopt;
  return keyId->get<std::string>();
}

// Whether a loaded warm copy may start this connect: its envelope verifies, the enrollment
// key did not move meanwhile, it is bound to this device key and it carries the saved
// routing. Any failure makes it unusable.
Task<bool> warmCopyFits(DraxoCanaryRequest request, std::string envelope, DraxoEnrollmentKey enrollment) {
  try {
    if (!request.checks.verify || !request.checks.routingSatisfied) co_return false;
    Future<json::Json> verifying = request.checks.verify(envelope);
    json::Json payload = co_await verifying;
    // The caller read this key before it loaded the copy, so a key that moved during the load or
    // during the verification turns the copy down.
    if (DraxoEnrollment::_enrollmentKey(request.serviceId) != enrollment) co_return false;
    // An optional is compared with a plain string: a payload without a key id is unequal even to
    // an empty request.keyId.
    if (credentialKeyId(payload) != request.keyId) co_return false;
    Future<bool> routing = request.checks.routingSatisfied(request.serviceId, envelope, std::move(payload));
    co_return co_await routing;
  } catch (...) {
    // A verification or routing error means "does not fit", so the caller drops the copy and goes
    // on instead of failing the connect.
    co_return false;
  }
}

Task<std::optional<DraxoCanaryChoice>> canaryTask(DraxoCanaryRequest request) {
  // These references point into the coroutine's own parameter, which lives in its frame, so they
  // stay valid across the waits below.
  const std::string& id = request.serviceId;
  const AccountRequestScope scope = request.scope;
  const std::function<bool()> attempt = request.isCurrent;
  const auto check = [&scope, &attempt] {
    if (!scope.isCurrent() || !holdsTest(attempt)) throw toolkit::async::StateError(kConnectOwnershipChanged);
  };

  check();
  scope.requireCurrent();
  const DraxoEnrollmentKey enrollment = DraxoEnrollment::_enrollmentKey(id);

  const bool offlineFirst = OfflineFirstPolicy::enabled();
  const bool personal = isPersonalDraxoService(id);
  bool companyScoped = false;
  // The company scope is looked up just where it can change the result: offline-first allows warm
  // use whatever it says, and a service that is not personal is refused without it.
  if (!offlineFirst && personal) {
    // A company scope that cannot be read counts as one: no warm use on a guess.
    try {
      Task<std::optional<std::string>> looking = DraxoEnrollment::_corporateScope(id, scope);
      companyScoped = (co_await looking).has_value();
    } catch (...) {
      companyScoped = true;
    }
  }
  const bool warmAllowed = DraxoWarmProfiles::warmUseAllowed(offlineFirst, personal, companyScoped);

  Future<bool> marked = DraxoProfileCache::isCanary(id);
  const bool canary = co_await marked;
  // A service already marked as canary may go on without asking shouldProbe.
  bool mayProbe = canary;
  if (!mayProbe) {
    Future<bool> probing = DraxoProfileCache::shouldProbe(id);
    mayProbe = co_await probing;
  }
  // Leaves before the cache is loaded, so a copy that may not be used is not dropped either. For
  // example, with offline-first off, a company service whose canary was just set to false gets
  // nullopt and keeps its warm copy.
  if (!canary && !mayProbe && !warmAllowed) co_return std::nullopt;

  check();
  Future<std::optional<DraxoCachedProfile>> loading = DraxoProfileCache::load(id);
  const std::optional<DraxoCachedProfile> warm = co_await loading;
  check();

  const time::WallTime now = DraxoProfileCache::wallNow();
  const DraxoCacheVerdict verdict = warmAllowed ? draxoWarmVerdict(warm, request.keyId, scope.owner(), now)
                                                : draxoVerdict(warm, request.keyId, scope.owner(), now);
  if (warm && verdict != DraxoCacheVerdict::enroll) {
    Task<bool> fitting = warmCopyFits(request, warm->envelope, enrollment);
    const bool fits = co_await fitting;
    if (fits) {
      check();
      co_return DraxoCanaryChoice{warm->envelope, true};
    }
  }

  // Must come before the drop: a superseded attempt throws here and leaves the warm copy in place.
  check();
  if (warm) {
    // Copies the scope and the attempt's test, so the callback given to the cache does not refer
    // to this coroutine's frame.
    const std::function<bool()> current = [scope, attempt] { return scope.isCurrent() && holdsTest(attempt); };
    Future<void> dropping = DraxoProfileCache::invalidate(id, current, /*keepOffline=*/true);
    co_await dropping;
  }
  // Reached when warm use was allowed but gave no envelope and the canary is quiet: nullopt leaves
  // the enrollment to the caller.
  if (!canary && !mayProbe) co_return std::nullopt;

  check();
  if (std::optional<std::string> preEnrolled = DraxoEnrollment::_takePreEnrolled(id)) {
    co_return DraxoCanaryChoice{std::move(*preEnrolled), true};
  }
  DraxoEnrollOptions options;
  options.scope = scope;
  options.allowCorporateKeyRotation = request.allowCorporateKeyRotation;
  options.ownership = attempt;
  Future<std::string> enrolling = DraxoEnrollment::_enrollShared(id, std::move(options));
  std::string envelope = co_await enrolling;
  co_return DraxoCanaryChoice{std::move(envelope), false};
}

Task<> probeTask(std::string serviceId, std::string envelope, std::string keyId) {
  std::exception_ptr failure;
  try {
    const DraxoEnrollmentKey enrollment = DraxoEnrollment::_enrollmentKey(serviceId);
    // Captures by value because the cache receives this test too: it is asked here before the
    // store and handed to the store as its condition.
    const std::function<bool()> keyUnchanged = [serviceId, enrollment] {
      return DraxoEnrollment::_enrollmentKey(serviceId) == enrollment;
    };
    Future<bool> asking = DraxoProfileCache::shouldProbe(serviceId);
    if (!co_await asking) co_return;
    const std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
    std::optional<DraxoCachedProfile> record =
        DraxoCachedProfile::fromEnvelope(envelope, owner, serviceId, keyId, DraxoProfileCache::wallNow());
    if (!record) co_return;
    Future<DraxoRevisionReply> question = DraxoEndpoints::draxoRevision(serviceId, record->deviceId);
    const DraxoRevisionReply answer = co_await question;
    if (answer.status == 404) {
      // After a 404 the canary mark goes off, yet a personal service or offline-first may still
      // use a warm copy, so the started profile is kept for them without any comparison.
      const bool keepWarm = isPersonalDraxoService(serviceId) || OfflineFirstPolicy::enabled();
      Future<void> marking = DraxoProfileCache::setCanary(serviceId, false, keepWarm);
      co_await marking;
      if (keepWarm && keyUnchanged()) {
        Future<void> storing = DraxoProfileCache::store(std::move(*record), keyUnchanged);
        co_await storing;
      }
      co_return;
    }
    // A reply without data is read as JSON null. When no revision comes out of it, the probe ends
    // with the mark as it was.
    const std::optional<DraxoRevision> revision = DraxoRevision::fromJson(answer.data.value_or(json::Json()));
    if (!revision) co_return;
    // The mark is set before the profiles are compared: a readable revision shows that the service
    // answers, even if the started profile is already outdated and is not stored.
    Future<void> marking = DraxoProfileCache::setCanary(serviceId, true);
    co_await marking;
    if (draxoProfileMatches(*record, *revision) && keyUnchanged()) {
      Future<void> storing = DraxoProfileCache::store(std::move(*record), keyUnchanged);
      co_await storing;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) log::debug("DRAXO", std::string(kCanaryProbeSkipped) + DraxoFailureReason::failureReason(failure));
}

Task<bool> prefetchTask(std::string serviceId, std::string keyId, std::function<bool()> isCurrent) {
  try {
    if (serviceId.empty() || !holdsTest(isCurrent)) co_return false;
    Future<std::optional<DraxoCachedProfile>> offline = DraxoProfileCache::loadOffline(serviceId);
    std::optional<DraxoCachedProfile> copy = co_await offline;
    // The warm copy is a fallback for a missing offline copy; an offline copy of another key ends
    // the prefetch below.
    if (!copy) {
      Future<std::optional<DraxoCachedProfile>> warm = DraxoProfileCache::load(serviceId);
      copy = co_await warm;
    }
    if (!copy || copy->keyId != keyId || copy->deviceId.empty() || !holdsTest(isCurrent)) co_return false;
    Future<json::Json> preparing = DraxoStartOptions::prepare(serviceId, copy->deviceId);
    co_await preparing;
    co_return true;
  } catch (...) {
    co_return false;
  }
}

}  // namespace

Future<std::optional<DraxoCanaryChoice>> DraxoWarmProfiles::canaryEnvelope(DraxoCanaryRequest request) {
  return canaryTask(std::move(request)).future();
}

Future<void> DraxoWarmProfiles::probeCanary(std::string serviceId, std::string envelope, std::string keyId) {
  return probeTask(std::move(serviceId), std::move(envelope), std::move(keyId)).future();
}

Future<bool> DraxoWarmProfiles::prefetchDuringConnect(std::string serviceId, std::string keyId,
                                                      std::function<bool()> isCurrent) {
  return prefetchTask(std::move(serviceId), std::move(keyId), std::move(isCurrent)).future();
}

}  // namespace korvel::app
