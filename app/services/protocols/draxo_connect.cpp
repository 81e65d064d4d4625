// The Draxo driver's connect: where the signed profile comes from (the configuration itself,
// a warm or canary profile, a pre-enrolled one, a fresh enrollment or the offline copy), the
// entry candidates, the envelope's check and its binding to the device key, the start (the
// cached start with its retries, or one native start), the fallback to the next entry, one
// refresh of a stale profile, and the bookkeeping of the running session. Every wait is
// followed by the attempt's current test; a connect that lost it answers superseded and
// leaves the newer connect's state alone.

#include <chrono>
#include <exception>
#include <regex>
#include <utility>

#include "app/services/api/my_api_account_client.h"
#include "app/services/draxo/cache/draxo_cache_verdict.h"
#include "app/services/draxo/cache/draxo_lease_ticket.h"
#include "app/services/draxo/cache/draxo_offline_start.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/enroll/draxo_enrollment_errors.h"
#include "app/services/draxo/failure/draxo_failure_reason.h"
#include "app/services/feature_flags/offline_first.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/draxo_cached_start.h"
#include "app/services/protocols/draxo_runner_capabilities.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/text/trim.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/channels/method_channel.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/channels/channel_exceptions.h"

namespace korvel::app {

namespace channels = toolkit::channels;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

bool passes(const std::function<bool()>& test) {
  if (!test) return true;
  try {
    return test();
  } catch (...) {
    return false;
  }
}

const time::Clock& clockNow() {
  const time::Clock* configured = DraxoVPNProtocol::configuration().clock;
  return configured ? *configured : time::SystemClock::instance();
}

std::int64_t wholeMillis(time::Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

ConnectResult superseded() { return ConnectResult{ConnectResultReason::superseded, std::nullopt}; }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A parse failure of the profile or of the backend's answer.
const toolkit::async::AppException* formatError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const toolkit::async::AppException& e) {
    if (e.typeName() == "FormatException" || e.typeName() == "DraxoEnvelopeException") return &e;
  } catch (...) {
  }
  return nullptr;
}

bool runnerLacksMethod(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const channels::MethodNotImplemented&) {
    return true;
  } catch (...) {
  }
  return false;
}

// Binds `*identity` to the key the payload names (reloading it once when needed): false when
// no local key matches. When another record is bound, the seed in use is wiped and the new
// record replaces it; `keep` learns its seed, to be wiped when the connect ends.
Task<bool> bindToPayloadKey(json::Json payload, DraxoIdentity* identity, std::string service, AccountRequestScope scope,
                            std::function<bool()> current, std::function<void(const DraxoIdentity&)> keep) {
  const Task<std::optional<DraxoIdentity>> binding =
      DraxoEnrollment::_identityFor(std::move(payload), *identity, std::move(service), std::move(scope), std::move(current));
  const std::optional<DraxoIdentity> bound = co_await binding;
  if (!bound) co_return false;
  if (bound->seed != identity->seed) {
    identity->wipeSeed();
    *identity = *bound;
    keep(*identity);
  }
  co_return true;
}

// The descriptor's corporate identity scope, kept per owner and service in the preferences.
Task<> rememberCorporateScope(std::string serviceId, std::string config, AccountRequestScope scope) {
  scope.requireCurrent();
  if (serviceId.empty() || !DraxoEnrollment::isEnrollmentDescriptor(config)) co_return;
  // The descriptor check bounds the text (kMaxDescriptorChars) and reads it strictly.
  const json::Result<json::Json> descriptor = json::parseStrict(config);
  std::optional<std::string> corporate;
  if (descriptor && descriptor.value().is_object() && descriptor.value().contains("corporate_identity_scope")) {
    static const std::regex kScope("^[a-f0-9]{64}$");
    const json::Json& value = descriptor.value()["corporate_identity_scope"];
    if (!value.is_string() || !std::regex_match(value.get<std::string>(), kScope)) {
      throw toolkit::async::AppException("FormatException", "Invalid corporate identity scope");
    }
    corporate = value.get<std::string>();
  }
  if (scope.owner().empty()) throw toolkit::async::StateError("Corporate identity owner unavailable");
  const Future<std::shared_ptr<Preferences>> opened = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await opened;
  scope.requireCurrent();
  const std::string key = std::string(DraxoEnrollment::kCorporateScopePrefix) + scope.owner() + "." + serviceId;
  const Future<bool> written = corporate ? prefs->setString(key, *corporate) : prefs->remove(key);
  co_await written;
  scope.requireCurrent();
}

DraxoOfflineStart::Checks offlineChecks() {
  return {.verify = [](std::string envelope) { return DraxoVPNProtocol::verifyEnvelope(std::move(envelope)); },
          .matchesService = [](const json::Json& payload,
                               const std::string& id) { return DraxoVPNProtocol::profileMatchesService(payload, id); },
          .routingSatisfied = [](std::string id, std::string envelope, json::Json payload) {
            return DraxoVPNProtocol::routingSatisfiesSave(std::move(id), std::move(envelope), std::move(payload));
          }};
}

}  // namespace

// What the connect has chosen so far; kept outside the steps so that every way out wipes
// the seeds it loaded.
struct DraxoVPNProtocol::ChosenStart {
  std::vector<std::shared_ptr<crypto::Bytes>> seeds;
  ~ChosenStart() {
    for (const auto& seed : seeds) {
      if (seed) std::fill(seed->begin(), seed->end(), 0);
    }
  }
  void keep(const DraxoIdentity& identity) {
    if (identity.seed) seeds.push_back(identity.seed);
  }
};

std::optional<time::Duration> DraxoVPNProtocol::estimatedClockSkew() {
  if (!lastServerClockObservation()) return std::nullopt;
  return appWallNow() - profileClockNow();
}

std::string DraxoVPNProtocol::profileRejectionDetail(const std::string& message) {
  const std::optional<time::Duration> skew = estimatedClockSkew();
  if (message == "DRAXO invalid or expired profile" && skew &&
      (*skew >= std::chrono::minutes(30) || *skew <= -std::chrono::minutes(30))) {
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(*skew).count();
    return "DRAXO_CLOCK_SKEW: DRAXO profile or identity rejected (clock_skew=" + std::to_string(minutes) + "m)";
  }
  if (message == kInvalidChallenge || message == kForeignChallenge || message == kSavedRoutingNotApplied) {
    return message;
  }
  return "DRAXO profile or identity rejected";
}

bool DraxoVPNProtocol::staleProfileFailure(const ConnectResult& result) {
  return DraxoCachedStart::classify(result) == DraxoCachedFailure::profile;
}

bool DraxoVPNProtocol::_isEntryCandidateFallbackFailure(const ConnectResult& result) {
  if (result.reason == ConnectResultReason::superseded) return false;
  const std::string_view detail = text::trim(result.detail.value_or(""));
  for (std::string_view code : {"DRAXO_NATIVE_POLICY_ACTION_REQUIRED", "CORPORATE_DEVICE_REVOKED",
                                "DRAXO_DEVICE_KEY_UNAVAILABLE"}) {
    if (startsWith(detail, code)) return false;
  }
  return DraxoCachedStart::classify(result) != DraxoCachedFailure::terminal;
}

Future<ConnectResult> DraxoVPNProtocol::connect(std::string config, std::vector<std::string> blockedApps) {
  return connectSteps(std::move(config), std::move(blockedApps)).future();
}

Task<ConnectResult> DraxoVPNProtocol::connectSteps(std::string config, std::vector<std::string> blockedApps) {
  // 1-2. A superseded call ends; blocked applications are refused.
  if (isCurrent && !passes(isCurrent)) co_return superseded();
  nodeDeviceId.reset();
  if (!blockedApps.empty()) co_return ConnectResult{ConnectResultReason::platformRejected, kSplitTunnelUnsupported};

  // 3. A permit turns this connect into a policy-recovery restart.
  const std::optional<DraxoPolicyRecoveryRestartPermit> permit = std::exchange(restartPermit, std::nullopt);
  if (permit && !_consumeRestartPermit(*permit, serviceId.value_or(""))) co_return superseded();
  const time::MonoTime began = clockNow().now();
  attemptFacts = json::Json::object();
  splitSummary.reset();
  const auto chosen = std::make_shared<ChosenStart>();
  const Task<ConnectResult> body = connectBody(std::move(config), permit.has_value(), chosen);
  ConnectResult result = co_await body;
  attemptFacts["total_ms"] = wholeMillis(clockNow().now() - began);
  co_return result;
}

Task<ConnectResult> DraxoVPNProtocol::connectBody(std::string config, bool permitConsumed,
                                                  std::shared_ptr<ChosenStart> chosen) {
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  _raiseOperationEpoch();
  const int generation = operationEpoch();
  _clearPolicyRecovery();
  _releaseRunningSession();
  _invalidateRenewalGate();
  _cancelSessionTimers();
  const std::function<bool()> owner = isCurrent;
  // A scope captured signed out stays current until somebody signs in (a guest's connect).
  const std::function<bool()> owns = [scope, generation, owner] {
    return scope.isCurrentNativeSession() && operationEpoch() == generation && passes(owner);
  };
  const std::string service = serviceId.value_or("");
  // The attempt's native operation exists from here on, so that a stop pressed while the
  // device enrols or the profile is checked finds it: it cancels the start before anything
  // goes out, and the attempt ends at its next check.
  DraxoWindowsNativeOperation::Ptr firstOperation = _newOperation(owns, std::nullopt);
  windowsOperation = firstOperation;
  const std::function<bool()> current = [owns, first = firstOperation] {
    return owns() && !first->cancelledBeforeDispatch();
  };
  _enterConnect();
  struct Leave {
    ~Leave() { _leaveConnect(); }
  } leave;
  const time::Clock& clock = clockNow();
  const std::function<void(const DraxoIdentity&)> keepSeed = [chosen](const DraxoIdentity& bound) {
    chosen->keep(bound);
  };

  try {
    // 4-6. The runner's engine and whether it names operations: the one question of the
    // runner's capabilities in this connect, whose answer every operation the connect starts
    // learns its owned flag from.
    if (!current()) co_return superseded();
    const Task<std::optional<channels::MethodOutcome>> asked =
        askDraxoRunnerCapabilities(DraxoVPNProtocol::configuration().messenger);
    const std::optional<DraxoRunnerCapabilities> caps = draxoRunnerCapabilitiesOf(co_await asked);
    if (!current()) co_return superseded();
    const bool owned = caps && caps->ownedOperations;
    firstOperation->learnOwned(owned);
    // An engine whose binary interface the runner could not bind counts as missing too.
    if (!caps || !caps->engineFits()) {
      _latchNativeMissing();
      co_return ConnectResult{ConnectResultReason::platformRejected, kRuntimeUnavailable};
    }
    _clearNativeMissing();

    // 7-9. The corporate scope, the owned stop it needs and the device key.
    DraxoIdentity identity;
    try {
      const Task<> remembered = rememberCorporateScope(service, config, scope);
      co_await remembered;
      if (!current()) co_return superseded();
      const Task<std::optional<std::string>> corporateLookup = DraxoEnrollment::_corporateScope(service, scope);
      const std::optional<std::string> corporate = co_await corporateLookup;
      if (!ownedStop && corporate) {
        co_return ConnectResult{ConnectResultReason::invalidConfig, kCorporateNeedsOwnedStop};
      }
      const Task<DraxoIdentity> loading = DraxoEnrollment::_identity(service, scope, current);
      identity = co_await loading;
      chosen->keep(identity);
    } catch (...) {
      // A stale attempt is superseded; an account scope that cannot own a device key (signed
      // out, or its token gone while the attempt itself still stands) has no key to start with.
      if (!current()) co_return superseded();
      co_return ConnectResult{ConnectResultReason::platformRejected,
                              std::string(kDeviceKeyUnavailable) +
                                  DraxoFailureReason::failureReason(std::current_exception())};
    }

    // 10. The envelope.
    if (!current()) co_return superseded();
    std::string envelope;
    bool fromCache = false;
    bool preEnrolled = false;
    bool offline = false;
    std::exception_ptr offlineError;
    std::string cacheFact;
    const bool descriptor = DraxoEnrollment::isEnrollmentDescriptor(config);
    if (descriptor || permitConsumed) {
      if (service.empty()) co_return ConnectResult{ConnectResultReason::invalidConfig, kServiceContextRequired};
      const time::MonoTime enrollAt = clock.now();
      std::exception_ptr kept;
      std::optional<CanaryEnvelope> canary;
      // A policy-recovery restart always enrols afresh: no warm, pre-enrolled or offline profile.
      if (!permitConsumed) {
        try {
          const Future<std::optional<CanaryEnvelope>> asking =
              _canaryEnvelope(service, identity.keyId, scope, userInitiatedEnrollment, current);
          canary = co_await asking;
        } catch (...) {
          const std::exception_ptr error = std::current_exception();
          if (!DraxoEnrollment::enrollmentUnanswered(error) && !DraxoEnrollment::enrollmentRefusedFinally(error)) throw;
          kept = error;
        }
      }
      if (canary) {
        envelope = canary->envelope;
        cacheFact = canary->hit ? "hit" : "miss";
        fromCache = true;
      } else {
        std::exception_ptr enrollError = kept;
        if (!kept) {
          std::optional<std::string> taken;
          if (!permitConsumed) taken = DraxoEnrollment::_takePreEnrolled(service);
          if (taken) {
            envelope = std::move(*taken);
            preEnrolled = true;
          } else {
            try {
              const Task<std::string> enrolling =
                  DraxoEnrollment::_enroll(service, scope, userInitiatedEnrollment, current, nullptr);
              envelope = co_await enrolling;
            } catch (...) {
              enrollError = std::current_exception();
            }
          }
        }
        if (enrollError) {
          std::optional<std::string> copy;
          if (!permitConsumed && DraxoEnrollment::enrollmentAllowsOffline(enrollError) && current()) {
            const Task<std::optional<std::string>> corporateLookup = DraxoEnrollment::_corporateScope(service, scope);
            const bool corporate = (co_await corporateLookup).has_value();
            const Future<std::optional<std::string>> looking = DraxoOfflineStart::envelopeFor(
                {.serviceId = service, .keyId = identity.keyId, .owner = scope.owner(), .corporate = corporate,
                 .isCurrent = current},
                offlineChecks());
            copy = co_await looking;
          }
          if (!copy) {
            if (DraxoEnrollment::enrollmentRefusedFinally(enrollError)) {
              const Future<void> dropped = DraxoProfileCache::invalidate(service, nullptr, false);
              co_await dropped;
              attemptFacts["offline_profile"] = "dropped_on_refusal";
            }
            std::rethrow_exception(enrollError);
          }
          envelope = std::move(*copy);
          offline = true;
          offlineError = enrollError;
          cacheFact = "offline";
        }
      }
      attemptFacts["enroll_ms"] = wholeMillis(clock.now() - enrollAt);
    } else {
      envelope = config;
    }
    if (!cacheFact.empty()) attemptFacts["draxo_cache"] = cacheFact;

    // 11. Entry candidates, the check and the binding.
    const Future<std::vector<std::string>> ranking =
        rankEntryCandidateEnvelopes(service.empty() ? std::nullopt : std::optional<std::string>(service), envelope);
    const std::vector<std::string> candidates = co_await ranking;
    if (!candidates.empty()) envelope = candidates.front();
    attemptFacts["lease_ticket"] = DraxoLeaseTicket::of(envelope) ? "present" : "absent";
    const time::MonoTime verifyAt = clock.now();
    const Future<json::Json> verified = verifyEnvelope(envelope);
    json::Json payload = co_await verified;
    attemptFacts["verify_ms"] = wholeMillis(clock.now() - verifyAt);
    {
      const Task<bool> binding = bindToPayloadKey(payload, &identity, service, scope, current, keepSeed);
      if (!co_await binding) co_return ConnectResult{ConnectResultReason::invalidConfig, kProfileOfAnotherKey};
    }

    // The start of one envelope: the first under the attempt's operation, every later one
    // under a new operation with the runner's owned flag.
    const auto nativeStart = [&](std::string env, json::Json pay, bool cached) {
      NativeStart s{.scope = scope};
      s.ownerTest = owner;
      s.envelope = std::move(env);
      s.fromCache = cached;
      s.generation = generation;
      s.onNativeIssued = onNativeIssued;
      s.payload = std::move(pay);
      s.identity = DraxoIdentity::fromSeed(identity.keyId, identity.seed ? *identity.seed : crypto::Bytes{});
      s.identity.publicKey = identity.publicKey;
      s.windowsOperation = firstOperation ? std::exchange(firstOperation, nullptr) : _newOperation(current, owned);
      return s;
    };

    // 12. The start.
    std::optional<ConnectResult> started;
    bool suspect = false;
    if (cacheFact == "hit") {
      const Task<std::pair<std::optional<ConnectResult>, bool>> cachedRun =
          _startCached(nativeStart(envelope, payload, true));
      const std::pair<std::optional<ConnectResult>, bool> outcome = co_await cachedRun;
      started = outcome.first;
      suspect = outcome.second;
    } else {
      const Future<std::optional<ConnectResult>> once = _startNative(nativeStart(envelope, payload, fromCache));
      started = co_await once;
      // 13. The next entry candidates.
      if (started && candidates.size() > 1 && _isEntryCandidateFallbackFailure(*started) && current()) {
        for (std::size_t i = 1; i < candidates.size(); ++i) {
          if (!current()) co_return superseded();
          // A candidate that fails its check or names no local key is skipped.
          json::Json nextPayload;
          bool bound = false;
          try {
            const Future<json::Json> checking = verifyEnvelope(candidates[i]);
            nextPayload = co_await checking;
            const Task<bool> binding = bindToPayloadKey(nextPayload, &identity, service, scope, current, keepSeed);
            bound = co_await binding;
          } catch (...) {
            bound = false;
          }
          if (!bound) continue;
          attemptFacts["entry_candidate_idx"] = static_cast<std::int64_t>(i);
          envelope = candidates[i];
          payload = std::move(nextPayload);
          const Future<std::optional<ConnectResult>> again = _startNative(nativeStart(envelope, payload, fromCache));
          started = co_await again;
          if (!started || !_isEntryCandidateFallbackFailure(*started)) break;
        }
      }
    }

    // 14-15. One refresh of a stale profile.
    const bool stale = cacheFact == "hit" ? suspect : (started && preEnrolled && staleProfileFailure(*started));
    if (stale && !service.empty()) {
      if (!current()) co_return superseded();
      attemptFacts["draxo_cache"] = "stale";
      const time::MonoTime enrollAt = clock.now();
      std::exception_ptr refreshError;
      try {
        const Future<std::string> refreshing = DraxoEnrollment::_enrollShared(
            service, {.scope = scope, .allowCorporateKeyRotation = userInitiatedEnrollment, .ownership = current});
        envelope = co_await refreshing;
      } catch (...) {
        refreshError = std::current_exception();
      }
      if (refreshError) {
        // A final refusal drops both copies; any other failure keeps the offline one.
        const bool final = DraxoEnrollment::enrollmentRefusedFinally(refreshError);
        const Future<void> dropped = DraxoProfileCache::invalidate(service, nullptr, !final);
        co_await dropped;
        if (final) attemptFacts["offline_profile"] = "dropped_on_refusal";
        std::rethrow_exception(refreshError);
      }
      attemptFacts["enroll_ms"] = wholeMillis(clock.now() - enrollAt);
      const Future<json::Json> reverified = verifyEnvelope(envelope);
      payload = co_await reverified;
      const Task<bool> binding = bindToPayloadKey(payload, &identity, service, scope, current, keepSeed);
      if (!co_await binding) co_return ConnectResult{ConnectResultReason::invalidConfig, kProfileOfAnotherKey};
      fromCache = true;
      const Future<std::optional<ConnectResult>> fresh = _startNative(nativeStart(envelope, payload, false));
      started = co_await fresh;
    }

    // 16-17. A start made while enrollment was offline reports the enrollment failure; any
    // other start is the answer. The device id is kept while the account is unchanged.
    if (started && offline) {
      attemptFacts["offline_start"] =
          started->detail.value_or(std::string(connectResultReasonName(started->reason)));
      if (!current()) co_return superseded();
      co_return ConnectResult{ConnectResultReason::platformRejected,
                              DraxoEnrollment::enrollmentFailureDetail(offlineError)};
    }
    if (started) co_return *started;
    if (!current()) co_return superseded();
    const MyApiAccountClient& account = MyApiAccountClient::instance();
    if (accountRevision && *accountRevision == account.accountRevision()) {
      if (std::optional<std::string> device = json::textMember(payload, "device_id"); device && !device->empty()) {
        nodeDeviceId = *device;
      }
    }

    // 18. The running session.
    if (operationEpoch() != generation || scope.owner() != account.accessTokenOwner(account.accessToken()) ||
        scope.expectedAccountRevision() != account.accountRevision()) {
      co_return superseded();
    }
    std::optional<OwnedSession> session;
    if (ownedStop && !service.empty()) {
      session = OwnedSession{scope.expectedAccountRevision(), ownedStop, generation, scope.owner(), service};
    }
    _holdRunningSession(service, isCurrent, ownedRestart, std::move(session));
    _scheduleRenewal();
    if (!service.empty()) {
      _rememberRunning(service, envelope, payload);
      if (_revisionAfterStartDue(service)) {
        if (fromCache) {
          (void)_checkRevision(service);
        } else {
          (void)_probeCanary(service, envelope, identity.keyId);
        }
      }
      if (!offline) {
        const CurrencyTest scoped = [scope] { return scope.isCurrent(); };
        (void)DraxoOfflineStart::remember(service, envelope, scoped, identity.keyId, scope.owner());
        if (isPersonalDraxoService(service) || OfflineFirstPolicy::enabled()) {
          (void)DraxoEnrollment::_remember(service, envelope, scoped);
        }
      }
    }
    co_return ConnectResult{ConnectResultReason::success, std::nullopt};
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    // An attempt that lost its ownership meanwhile (a newer connect, a stop, another
    // account) ends as superseded, whatever the step that noticed it raised.
    if (!current()) co_return superseded();
    if (const toolkit::async::AppException* format = formatError(error)) {
      if (format->message() == "DRAXO response") {
        co_return ConnectResult{ConnectResultReason::platformRejected, DraxoEnrollment::enrollmentFailureDetail(error)};
      }
      const std::string detail = profileRejectionDetail(format->message());
      if (startsWith(detail, "DRAXO_CLOCK_SKEW:")) {
        attemptFacts["clock_skew_min"] =
            static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::minutes>(*estimatedClockSkew()).count());
      }
      co_return ConnectResult{ConnectResultReason::invalidConfig, detail};
    }
    if (runnerLacksMethod(error)) co_return ConnectResult{ConnectResultReason::platformRejected, kRuntimeMissing};
    co_return ConnectResult{ConnectResultReason::platformRejected, DraxoEnrollment::enrollmentFailureDetail(error)};
  }
}

}  // namespace korvel::app
