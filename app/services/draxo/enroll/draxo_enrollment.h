#pragma once

// DraxoEnrollment: enrolling the device's Draxo key for a service. The device proves that it
// holds its key: the backend hands out a challenge, the device signs the challenge's bytes
// exactly as received with its Ed25519 key, and the backend answers a profile envelope signed
// for that key, which is verified and checked against the service and the key before use.
// A key the backend calls revoked is replaced once and the exchange repeated (never for a
// free-tier service; for a company service only on a connect the user started).
//
//   std::string envelope = co_await DraxoEnrollment::_enrollShared("svc-1");
//   bool kept = co_await DraxoEnrollment::preEnroll("svc-1");       // before a switch
//   std::optional<std::string> e = DraxoEnrollment::_takePreEnrolled("svc-1");
//
// Concurrent callers with the same enrollment key, account revision and rotation choice
// share one enrollment. Every wait is followed by ownership checks; a lost check ends the
// enrollment with a state error that names what changed, and nothing is stored after it.
// The device seed is wiped after every attempt. Runs on the app's event loop.
//
// The device key is also the key the tunnel's SSH carriers authenticate with, so this
// signature is made by that SSH key over bytes the backend chose. The backend checks exactly
// these bytes (the challenge's UTF-8 text as received, nothing added), and every challenge
// it issues begins with the enrolment context (kChallengeContext). The device signs only
// such a challenge: bytes without that context could be an SSH authentication request or
// anything else the key must never vouch for, and the enrollment fails instead.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/draxo/enroll/draxo_enrollment_key.h"
#include "app/services/draxo/identity/draxo_identity.h"
#include "app/services/draxo/policy/draxo_policy_recovery.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

// An asynchronous confirmation the renewal asks for at the named points; false fails the
// enrollment with "Native authorization unconfirmed".
using DraxoConfirmationHook = std::function<toolkit::async::Future<bool>()>;

// What the enrollment uses of the profile cache, the start options, the preferences and the
// telemetry. Each unset member has the default named beside it.
struct DraxoEnrollmentContext {
  // (generation, revision) of the service's cached profile for the owner. Default: a
  // generation of 0 and a revision that invalidateProfile raises by one.
  std::function<std::pair<std::int64_t, std::int64_t>(const std::string& serviceId, const std::string& owner)>
      revisionFor;
  // Drops the service's cached profile while the test holds. Default: the profile cache's
  // invalidate, and the revision above raised.
  std::function<toolkit::async::Future<void>(const std::string& serviceId, CurrencyTest isCurrent)> invalidateProfile;
  // Stores an enrolled envelope as the service's cached profile for the owner. Default: none
  // kept (the enrollment then caches nothing).
  std::function<toolkit::async::Future<void>(const std::string& owner, const std::string& serviceId,
                                             const std::string& envelope)>
      storeProfile;
  // Whether a canary or probe wants the service's profile cached (a personal service is
  // always cached). Default: false.
  std::function<bool(const std::string& serviceId)> cacheWanted;
  // Prepares the start options for a cached profile of this service and key ahead of time;
  // true when they were. Default: false.
  std::function<toolkit::async::Future<bool>(const std::string& serviceId, const std::string& keyId)> grantPrefetch;
  // Prepares the start options for the device the backend named. Default: nothing.
  std::function<toolkit::async::Future<void>(const std::string& serviceId, const std::string& deviceId)>
      prepareStartOptions;
  // The text under a preference key. Default: the app's preferences.
  std::function<toolkit::async::Future<std::optional<std::string>>(const std::string& key)> preference;
  // The telemetry event of a replaced key. Default: the connection events' log line.
  std::function<void(const std::string& serviceId)> keyRotated;
  // The offline-first policy of Draxo profiles. Default: OfflineFirstPolicy.
  std::function<bool()> offlineFirst;
  // The clock of the pre-enrolled envelopes' age. Default: the system clock.
  const time::Clock* clock = nullptr;
};

struct DraxoEnrollOptions {
  std::optional<AccountRequestScope> scope;
  bool allowCorporateKeyRotation = false;
  CurrencyTest ownership;
  DraxoConfirmationHook confirm;
  DraxoPolicyRecoveryCapturePtr capture;
};

class DraxoEnrollment {
 public:
  static constexpr std::size_t kMaxChallengeChars = 4096;
  // What every enrolment challenge of the backend begins with; the key signs nothing else.
  static constexpr std::string_view kChallengeContext = "korvel-draxo-enroll-v1:";
  static constexpr std::size_t kMaxDescriptorChars = 4096;
  static constexpr time::Duration kPreEnrolledLifetime = std::chrono::seconds(120);
  static constexpr time::Duration kRecoveryBound = std::chrono::seconds(4);
  static constexpr const char* kCorporateScopePrefix = "draxo.corporate.scope.";

  static void configure(DraxoEnrollmentContext context);
  static const DraxoEnrollmentContext& context();
  // Forgets the tables, the context and the revoked mark (a new world in tests).
  static void reset();

  // (owner, service) of the last company key the backend refused; empty otherwise.
  using RevokedCorporateKey = std::optional<std::pair<std::string, std::string>>;
  static toolkit::async::ValueNotifier<RevokedCorporateKey>& corporateKeyRevoked();

  static DraxoEnrollmentKey _enrollmentKey(const std::string& serviceId);

  static toolkit::async::Future<std::string> _enrollShared(std::string serviceId, DraxoEnrollOptions options = {});
  static toolkit::async::Task<std::string> _enroll(std::string serviceId, AccountRequestScope scope,
                                                   bool allowCorporateKeyRotation, CurrencyTest ownership,
                                                   DraxoPolicyRecoveryCapturePtr capture,
                                                   DraxoConfirmationHook confirm = {});
  // The attempt; when it fails with a revoked key and rotation is allowed, the rotation and
  // the attempt once more.
  static toolkit::async::Task<std::string> retryOnceWithFreshKey(
      bool rotationAllowed, std::function<toolkit::async::Future<std::string>()> attempt,
      std::function<toolkit::async::Future<void>()> rotate);
  static toolkit::async::Task<std::string> _exchange(std::string serviceId, DraxoIdentity identity,
                                                     AccountRequestScope scope, CurrencyTest ownership,
                                                     DraxoConfirmationHook confirm = {});
  static toolkit::async::Task<> _rotateIdentity(std::string serviceId, std::optional<std::string> refusedKeyId,
                                                AccountRequestScope scope, CurrencyTest ownership,
                                                DraxoPolicyRecoveryCapturePtr capture);
  static toolkit::async::Task<DraxoIdentity> _identity(std::string serviceId, AccountRequestScope scope,
                                                       CurrencyTest ownership = {});
  static toolkit::async::Task<std::optional<DraxoIdentity>> _identityFor(json::Json payload, DraxoIdentity identity,
                                                                         std::string serviceId,
                                                                         AccountRequestScope scope,
                                                                         CurrencyTest ownership);
  // The company identity scope stored for the owner and service: 64 lower-case hex
  // characters, else none.
  static toolkit::async::Task<std::optional<std::string>> _corporateScope(std::string serviceId,
                                                                          AccountRequestScope scope);

  static toolkit::async::Future<bool> preEnroll(std::string serviceId);
  static toolkit::async::Future<bool> preEnrollReplacing(std::string serviceId);
  static std::optional<std::string> _takePreEnrolled(const std::string& serviceId);
  static toolkit::async::Task<> _remember(std::string serviceId, std::string envelope, CurrencyTest ownership);

  static bool enrollmentUnanswered(const std::exception_ptr& error);
  static bool enrollmentRefusedFinally(const std::exception_ptr& error);
  static bool enrollmentAllowsOffline(const std::exception_ptr& error);
  static std::string enrollmentFailureDetail(const std::exception_ptr& error);
  static bool isEnrollmentDescriptor(const std::optional<std::string>& text);

  // This platform has no always-on tunnel setting: nothing is owed.
  static toolkit::async::Future<bool> forgetAlwaysOnOrOwe(const std::string& owner);
  static toolkit::async::Future<void> settleAlwaysOnForgetDebt(const std::string& owner);

 private:
  static toolkit::async::Task<std::string> runShared(std::string serviceId, AccountRequestScope scope,
                                                     bool allowCorporateKeyRotation, CurrencyTest ownership,
                                                     DraxoConfirmationHook confirm,
                                                     DraxoPolicyRecoveryCapturePtr capture,
                                                     DraxoEnrollmentKey expected, std::uint64_t serial,
                                                     std::string tableKey);
  static toolkit::async::Task<bool> runPreEnroll(std::string serviceId, bool replacing);
};

}  // namespace korvel::app
