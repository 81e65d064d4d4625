/*
 * Enrolls the device's Draxo key for a service and yields the verified profile envelope. Callers
 * of _enrollShared with the same key join one run, which goes through enrollOwned to an attempt
 * (load the identity, then _exchange) and, after a revoked-device refusal, at most one rotation
 * and a second attempt. Account, configuration or cache may change during any await, so an
 * Ownership snapshot is tested again after the waits and a stale run ends with an error. The
 * process-wide State holds the context hooks, the running enrollments and the envelopes kept ahead
 * for a connect. The functions near the end sort a failure into unanswered, finally refused or fit
 * for offline use.
 */
#include "app/services/draxo/enroll/draxo_enrollment.h"

#include <map>
#include <regex>

#include "app/services/api/my_api_account_client.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/call_results/server_decision.h"
#include "app/services/draxo/backend/draxo_request_channel.h"
#include "app/services/draxo/backend/draxo_request_errors.h"
#include "app/services/draxo/enroll/draxo_enrollment_errors.h"
#include "app/services/draxo/enroll/draxo_enrollment_refusal.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/feature_flags/offline_first.h"
#include "app/services/preferences/preferences.h"
#include "app/services/draxo/envelope/draxo_envelope_check.h"
#include "app/services/draxo/envelope/draxo_profile_match.h"
#include "app/services/draxo/envelope/draxo_profile_verifier.h"
#include "lib/json/members.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "lib/text/utf16.h"
#include "lib/time/iso8601.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::StateError;
using toolkit::async::Task;

namespace {

// An envelope fetched ahead of a connect, with the moment it was kept, from which _takePreEnrolled
// measures its age.
struct PreEnrolled {
  time::MonoTime at;
  std::string envelope;
};

// One running shared enrollment. The serial tells it from a later run under the same table key;
// the future stays empty while the run is being started.
struct InFlight {
  std::uint64_t serial = 0;
  std::optional<Future<std::string>> enrollment;
};

struct State {
  DraxoEnrollmentContext context;
  // Keyed by enrollment key, account revision and rotation permission together.
  std::map<std::string, InFlight> inFlight;
  // Keyed by the enrollment key's text alone, so an envelope is out of reach once owner,
  // generation or revision has changed.
  std::map<std::string, PreEnrolled> preEnrolled;
  // The default profile revisions: raised by the default invalidation.
  std::map<std::string, std::int64_t> revisions;
  // Not set back by reset(): a run from before a reset must not share its serial with a later one,
  // or its end would remove that one's entry.
  std::uint64_t serials = 0;
  // Owner and service id of the corporate key last refused as revoked; empty when there is none.
  toolkit::async::ValueNotifier<DraxoEnrollment::RevokedCorporateKey> revoked{std::nullopt};
};

State& state() {
  static auto* s = new State;  // process-wide, never freed
  return *s;
}

// The clock is looked up at each call, so one set through configure applies from then on, and none
// means the system clock.
const time::Clock& clock() {
  const time::Clock* c = state().context.clock;
  return c != nullptr ? *c : time::SystemClock::instance();
}

// Worked out from the access token held at this moment, so a sign-out or account switch shows at
// the next call.
std::string currentOwner() {
  const MyApiAccountClient& client = MyApiAccountClient::instance();
  return client.accessTokenOwner(client.accessToken());
}

// Who one enrollment belongs to. `expected` is shared with the enrollment's own rotation,
// which may adopt the key that its cache invalidation made.
struct Ownership {
  std::string serviceId;
  AccountRequestScope scope;
  std::string owner;
  // The account revision the run began under; any other revision ends its ownership.
  int revision;
  std::shared_ptr<DraxoEnrollmentKey> expected;
  // Optional. When set, its own test takes the place of the comparison with the expected key.
  DraxoPolicyRecoveryCapturePtr capture;
  // The caller's extra condition; empty means there is none.
  CurrencyTest predicate;

  // Tells whether the run may still act for its account and service. An exception from any of the
  // tests counts as lost ownership, so callers get a plain no. With ownerTest false, the direct
  // comparison of the token's owner is left out.
  bool holds(bool ownerTest) const {
    try {
      if (!scope.isCurrent()) return false;
      if (ownerTest && currentOwner() != owner) return false;
      if (MyApiAccountClient::instance().accountRevision() != revision) return false;
      // A capture compares the key it expects now (moved on by its own invalidations) itself.
      if (capture) {
        if (!capture->isCurrent()) return false;
      } else if (DraxoEnrollment::_enrollmentKey(serviceId).text() != expected->text()) {
        return false;
      }
      return !predicate || predicate();
    } catch (...) {
      return false;
    }
  }
  // The strict form, with the owner test. The text tells the caller which stage lost its
  // ownership.
  void require(const char* failure) const {
    if (!holds(true)) throw StateError(failure);
  }
};
using OwnershipPtr = std::shared_ptr<Ownership>;

// Takes the enrollment key as it is at this moment; runShared then overwrites it with the key its
// table entry was made from.
OwnershipPtr ownershipFor(const std::string& serviceId, const AccountRequestScope& scope,
                          DraxoPolicyRecoveryCapturePtr capture, CurrencyTest predicate) {
  return std::make_shared<Ownership>(Ownership{serviceId, scope, scope.owner(), scope.expectedAccountRevision(),
                                               std::make_shared<DraxoEnrollmentKey>(
                                                   DraxoEnrollment::_enrollmentKey(serviceId)),
                                               std::move(capture), std::move(predicate)});
}

// Wipes an identity's seed when the holder's scope ends, on every path.
struct SeedWipe {
  // A reference, so the identity must be declared before the holder: locals are destroyed in
  // reverse order, and the wipe still needs it.
  const DraxoIdentity& identity;
  ~SeedWipe() { identity.wipeSeed(); }
};

// A missing hook counts as consent. A no becomes an exception, which stops the enrollment at that
// point.
Task<> confirmed(DraxoConfirmationHook confirm) {
  if (!confirm) co_return;
  const bool yes = co_await confirm();
  if (!yes) throw StateError(kAuthorizationUnconfirmed);
}

// Both bounds are inclusive and count UTF-16 units, not bytes. A missing or non-text member fails
// like one of the wrong length.
bool textWithin(const json::Json& object, const char* key, std::size_t minChars, std::size_t maxChars) {
  const std::optional<std::string> text = json::textMember(object, key);
  if (!text) return false;
  const std::size_t length = text::utf16Length(*text);
  return length >= minChars && length <= maxChars;
}

std::string textOf(const json::Json& object, const char* key) { return json::textMember(object, key).value_or(""); }

// Both the key id and the public key have to match; a payload without a credential object matches
// no identity.
bool credentialNames(const json::Json& payload, const DraxoIdentity& identity) {
  if (!payload.is_object()) return false;
  const auto credential = payload.find("credential");
  if (credential == payload.end() || !credential->is_object()) return false;
  return textOf(*credential, "key_id") == identity.keyId && textOf(*credential, "public_key") == identity.publicKey;
}

// Completes when the work ends, whether it succeeded or failed, so side work can be awaited
// without its error reaching the enrollment.
Future<void> ignoringFailure(Future<void> work) {
  toolkit::async::Completer<void> done;
  work.onComplete([done](const Future<void>&) { done.tryComplete(); });
  return done.future();
}

// One attempt of an enrollment: the identity, then the exchange with it.
Task<std::string> attemptOnce(std::string serviceId, AccountRequestScope scope, OwnershipPtr own,
                              DraxoConfirmationHook confirm, std::shared_ptr<std::optional<std::string>> keyInUse) {
  // Ownership is tested before the confirmation and after each await, so no step starts for an
  // account or configuration that has gone.
  own->require(kEnrollmentOwnershipChanged);
  Future<void> confirmation = confirmed(confirm).future();
  co_await confirmation;
  own->require(kEnrollmentOwnershipChanged);
  const CurrencyTest mine = [own] { return own->holds(true); };
  Future<DraxoIdentity> loading = DraxoEnrollment::_identity(serviceId, scope, mine).future();
  const DraxoIdentity identity = co_await loading;
  // From here on the seed is wiped on return and on every throw, including one out of the
  // exchange.
  const SeedWipe wipe{identity};
  // The exchange dereferences the seed to sign, so an identity without one has to stop here.
  if (identity.keyId.empty() || !identity.seed) throw StateError(kIdentityUnavailable);
  *keyInUse = identity.keyId;
  own->require(kEnrollmentOwnershipChanged);
  const CurrencyTest channelTest = [scope, own] { return scope.isCurrent() && own->holds(true); };
  Future<std::string> exchange = DraxoEnrollment::_exchange(serviceId, identity, scope, channelTest, confirm).future();
  std::string envelope = co_await exchange;
  own->require(kEnrollmentOwnershipChanged);
  co_return envelope;
}

// The replacement of a refused key before the second attempt.
Task<> rotateOnce(std::string serviceId, AccountRequestScope scope, OwnershipPtr own, DraxoConfirmationHook confirm,
                  std::shared_ptr<std::optional<std::string>> keyInUse) {
  // Runs between the two attempts and asks for confirmation once more, since it replaces the
  // device's key.
  own->require(kEnrollmentOwnershipChanged);
  Future<void> confirmation = confirmed(confirm).future();
  co_await confirmation;
  own->require(kEnrollmentOwnershipChanged);
  const DraxoPolicyRecoveryCapturePtr capture = own->capture;
  const CurrencyTest predicate = own->predicate;
  // Leaves out the enrollment key on purpose: the rotation raises the cache revision itself and
  // tests this predicate again afterwards, so comparing with the old key would make it fail by its
  // own doing.
  const CurrencyTest stillOwned = [scope, capture, predicate] {
    return scope.isCurrent() && (!capture || capture->isCurrent()) && (!predicate || predicate());
  };
  Future<void> rotation = DraxoEnrollment::_rotateIdentity(serviceId, *keyInUse, scope, stillOwned, capture).future();
  co_await rotation;
  // A capture follows its own invalidations, so there is no expected key to move on.
  if (capture || !scope.isCurrent()) co_return;
  // The rotation's own invalidation raised the service's revision by one: that is no change
  // of ownership.
  const DraxoEnrollmentKey now = DraxoEnrollment::_enrollmentKey(serviceId);
  const DraxoEnrollmentKey& expected = *own->expected;
  // Just one step is adopted. With an expected revision of 4, a present 5 is the rotation's own
  // change and becomes the expected key; a 6 means somebody else invalidated too, the key stays at
  // 4, and the second attempt ends at its first ownership test.
  if (now.serviceId == expected.serviceId && now.owner == expected.owner &&
      now.cacheGeneration == expected.cacheGeneration && now.cacheRevision == expected.cacheRevision + 1) {
    *own->expected = now;
  }
}

Task<std::string> enrollOwned(std::string serviceId, AccountRequestScope scope, bool allowCorporateKeyRotation,
                              OwnershipPtr own, DraxoConfirmationHook confirm) {
  Future<std::optional<std::string>> reading = DraxoEnrollment::_corporateScope(serviceId, scope).future();
  const std::optional<std::string> corporate = co_await reading;
  own->require(kEnrollmentOwnershipChanged);
  // Services with the free: prefix keep their key whatever the caller allows. A corporate key is
  // replaced only with the caller's permission, any other key without asking.
  const bool rotationAllowed = !serviceId.starts_with("free:") && (!corporate || allowCorporateKeyRotation);
  // Shared by both closures: the attempt writes the id of the key it used and the rotation reads
  // it, so the key replaced is the one that was refused.
  auto keyInUse = std::make_shared<std::optional<std::string>>();
  std::function<Future<std::string>()> attempt = [serviceId, scope, own, confirm, keyInUse] {
    return attemptOnce(serviceId, scope, own, confirm, keyInUse).future();
  };
  std::function<Future<void>()> rotate = [serviceId, scope, own, confirm, keyInUse] {
    return rotateOnce(serviceId, scope, own, confirm, keyInUse).future();
  };
  std::exception_ptr failure;
  try {
    Future<std::string> outcome = DraxoEnrollment::retryOnceWithFreshKey(rotationAllowed, attempt, rotate).future();
    co_return co_await outcome;
  } catch (...) {
    failure = std::current_exception();
  }
  // For a corporate service a revoked key ends here as its own exception type, which the
  // classifiers below recognise. Other failures go on unchanged.
  if (corporate && draxoRefusalOf(failure) == DraxoRefusal::deviceRevoked) {
    // Listeners hear of it only while the run is still owned, so a user who has just switched
    // accounts gets no notice about the former account's key. The exception is thrown either way.
    if (own->holds(true)) DraxoEnrollment::corporateKeyRevoked().setValue(std::make_pair(own->owner, serviceId));
    throw CorporateDeviceKeyRevoked();
  }
  std::rethrow_exception(failure);
}

// Replaces an envelope already kept under this key and starts its lifetime anew.
void keepPreEnrolled(const std::string& keyText, std::string envelope) {
  state().preEnrolled[keyText] = PreEnrolled{clock().now(), std::move(envelope)};
}

}  // namespace

// Replaces the whole context, so a hook missing from the new one falls back to its default even if
// it was set before.
void DraxoEnrollment::configure(DraxoEnrollmentContext context) { state().context = std::move(context); }
const DraxoEnrollmentContext& DraxoEnrollment::context() { return state().context; }

// Running enrollments are not stopped. They no longer find their table entry when they end, which
// Leave allows for.
void DraxoEnrollment::reset() {
  State& s = state();
  s.context = {};
  s.inFlight.clear();
  s.preEnrolled.clear();
  s.revisions.clear();
  s.revoked.setValue(std::nullopt);
}

toolkit::async::ValueNotifier<DraxoEnrollment::RevokedCorporateKey>& DraxoEnrollment::corporateKeyRevoked() {
  return state().revoked;
}

// The key that marks a cached state: service, owner, generation and revision. Without the
// revisionFor hook the generation is 0 and the revision counts the default invalidations, 0 before
// the first.
DraxoEnrollmentKey DraxoEnrollment::_enrollmentKey(const std::string& serviceId) {
  const std::string owner = currentOwner();
  DraxoEnrollmentKey key{serviceId, owner, 0, 0};
  if (const auto& revisionFor = state().context.revisionFor) {
    std::tie(key.cacheGeneration, key.cacheRevision) = revisionFor(serviceId, owner);
  } else if (const auto it = state().revisions.find(serviceId); it != state().revisions.end()) {
    key.cacheRevision = it->second;
  }
  return key;
}

Future<std::string> DraxoEnrollment::_enrollShared(std::string serviceId, DraxoEnrollOptions options) {
  const AccountRequestScope scope =
      options.scope ? *options.scope : captureAccountRequestScope(MyApiAccountClient::instance());
  try {
    scope.requireCurrent();
  } catch (...) {
    // A stale scope comes back as a failed future rather than a throw, so callers handle every
    // failure in one place.
    return toolkit::async::makeFailedFuture<std::string>(std::current_exception());
  }
  const DraxoEnrollmentKey key = _enrollmentKey(serviceId);
  // The permission is part of the key because it changes the outcome: for one service and account
  // revision, a "keep" caller and a "rotate" caller run separately, while two "keep" callers
  // share.
  const std::string tableKey = key.text() + "\n" + std::to_string(scope.expectedAccountRevision()) + "\n" +
                               (options.allowCorporateKeyRotation ? "rotate" : "keep");
  State& s = state();
  // A joining caller gets the first caller's run, including that one's confirmation, ownership
  // test and capture. An entry without a future is still being started and cannot be joined.
  if (const auto it = s.inFlight.find(tableKey); it != s.inFlight.end() && it->second.enrollment) {
    return *it->second.enrollment;
  }
  const std::uint64_t serial = ++s.serials;
  // Entered before the run starts. A run that ends at once then finds its entry and removes it;
  // entered afterwards, a finished enrollment would stay in the table and be handed to later
  // callers.
  s.inFlight[tableKey] = InFlight{serial, std::nullopt};
  Future<std::string> enrollment =
      runShared(serviceId, scope, options.allowCorporateKeyRotation, std::move(options.ownership),
                std::move(options.confirm), std::move(options.capture), key, serial, tableKey)
          .future();
  // An enrollment that ended at once has already left the table.
  if (const auto it = s.inFlight.find(tableKey); it != s.inFlight.end() && it->second.serial == serial) {
    it->second.enrollment = enrollment;
  }
  return enrollment;
}

Task<std::string> DraxoEnrollment::runShared(std::string serviceId, AccountRequestScope scope,
                                             bool allowCorporateKeyRotation, CurrencyTest ownership,
                                             DraxoConfirmationHook confirm, DraxoPolicyRecoveryCapturePtr capture,
                                             DraxoEnrollmentKey expected, std::uint64_t serial, std::string tableKey) {
  // Takes the run out of the table on success and on failure alike. The serial keeps an old run
  // from removing a newer one that has taken its key, for example after a reset.
  struct Leave {
    std::string key;
    std::uint64_t serial;
    ~Leave() {
      auto& table = state().inFlight;
      if (const auto it = table.find(key); it != table.end() && it->second.serial == serial) table.erase(it);
    }
  } leave{tableKey, serial};
  const OwnershipPtr own = ownershipFor(serviceId, scope, capture, ownership);
  *own->expected = expected;
  scope.requireCurrent();
  Future<std::string> enrollment = enrollOwned(serviceId, scope, allowCorporateKeyRotation, own, confirm).future();
  std::string envelope = co_await enrollment;
  // The result is shared, so the test here is the one without the direct owner comparison. A
  // changed key or account revision still fails it.
  if (!own->holds(false)) throw StateError(kEnrollmentSupersededByConfiguration);
  const CurrencyTest sharedCheck = [own] { return own->holds(false); };
  // The same test goes along, so an envelope that lost its ownership while _remember was waiting
  // is not stored.
  Future<void> remembering = _remember(serviceId, envelope, sharedCheck).future();
  co_await remembering;
  // Storing may have waited, so the envelope is handed out only after one more test.
  if (!own->holds(false)) throw StateError(kEnrollmentSupersededByConfiguration);
  co_return envelope;
}

// The same enrollment without the table and without _remember: each call runs by itself, and
// keeping the envelope is left to the caller.
Task<std::string> DraxoEnrollment::_enroll(std::string serviceId, AccountRequestScope scope,
                                           bool allowCorporateKeyRotation, CurrencyTest ownership,
                                           DraxoPolicyRecoveryCapturePtr capture, DraxoConfirmationHook confirm) {
  scope.requireCurrent();
  const OwnershipPtr own = ownershipFor(serviceId, scope, std::move(capture), std::move(ownership));
  Future<std::string> enrollment = enrollOwned(serviceId, scope, allowCorporateKeyRotation, own, confirm).future();
  co_return co_await enrollment;
}

// Runs the attempt at most twice. If the second one is refused as revoked too, its exception goes
// straight to the caller, with no further rotation.
Task<std::string> DraxoEnrollment::retryOnceWithFreshKey(bool rotationAllowed, std::function<Future<std::string>()> attempt,
                                                         std::function<Future<void>()> rotate) {
  std::exception_ptr failure;
  try {
    Future<std::string> first = attempt();
    co_return co_await first;
  } catch (...) {
    // The error is carried out of the handler because C++ allows no co_await inside a catch block,
    // and the rotation has to be awaited.
    failure = std::current_exception();
  }
  // Only a revoked device key is worth a new key; for any other failure the first error goes on as
  // it was.
  if (!rotationAllowed || draxoRefusalOf(failure) != DraxoRefusal::deviceRevoked) std::rethrow_exception(failure);
  Future<void> rotation = rotate();
  co_await rotation;
  Future<std::string> second = attempt();
  co_return co_await second;
}

Task<std::string> DraxoEnrollment::_exchange(std::string serviceId, DraxoIdentity identity, AccountRequestScope scope,
                                             CurrencyTest ownership, DraxoConfirmationHook confirm) {
  // May hold references because scope and ownership are by-value parameters, which live in the
  // coroutine's frame across all its awaits.
  const auto check = [&scope, &ownership] {
    if (!scope.isCurrent() || (ownership && !ownership())) throw StateError(kAuthorizationOwnershipChanged);
  };
  // A reference to the process-wide context, not a copy: a hook replaced by configure during an
  // await is the one used afterwards.
  const DraxoEnrollmentContext& ctx = state().context;
  scope.requireCurrent();
  Future<void> confirmation = confirmed(confirm).future();
  co_await confirmation;
  // Gives other queued work a turn, so the check that follows sees an account or configuration
  // change that was already waiting.
  Future<void> yielded = toolkit::async::delay(time::Duration::zero());
  co_await yielded;
  check();

  // 1. The challenge, beside the ahead-of-time start options of a cached profile.
  Future<json::Json> challengeCall = DraxoRequestChannel::draxoRequest(
      serviceId, "challenge", json::Json{{"key_id", identity.keyId}, {"public_key", identity.publicKey}},
      scope.expectedAccountRevision(), ownership);
  // Started before the challenge is awaited, so both run side by side. Without the hook it counts
  // as not prefetched, and the options are prepared beside the enrollment instead.
  Future<bool> prefetch =
      ctx.grantPrefetch ? ctx.grantPrefetch(serviceId, identity.keyId) : toolkit::async::makeReadyFuture(false);
  const json::Json challenge = co_await challengeCall;
  const bool prefetched = co_await prefetch;
  check();
  // All three members must be non-empty text, the challenge must keep to its length limit and the
  // expiry must parse as ISO 8601, before the key signs anything.
  if (!textWithin(challenge, "challenge", 1, kMaxChallengeChars) || !textWithin(challenge, "challenge_id", 1, SIZE_MAX) ||
      !textWithin(challenge, "expires_at", 1, SIZE_MAX) || !time::parseIso8601(textOf(challenge, "expires_at"))) {
    throw DraxoFormatException(kInvalidChallenge);
  }

  // 2. The proof: the challenge's bytes exactly as received, signed with the device key, and
  // only when they say they are an enrolment challenge.
  const std::string challengeText = textOf(challenge, "challenge");
  // Without the fixed beginning, the device key could be made to sign text that serves some other
  // purpose.
  if (!challengeText.starts_with(kChallengeContext)) throw DraxoFormatException(kForeignChallenge);
  std::string signature;
  {
    // The key pair lives in a block of its own, so it is gone before the next await instead of
    // staying in the coroutine's frame.
    const crypto::Ed25519KeyPair key = crypto::Ed25519KeyPair::fromSeed(*identity.seed);
    const crypto::Ed25519Signature signed_ = key.sign(crypto::asBytes(challengeText));
    signature = crypto::base64Encode(crypto::ByteView(signed_.data(), signed_.size()));
  }
  // Time has passed since the first confirmation, so it is asked for again before the signature
  // leaves the device.
  Future<void> reconfirmation = confirmed(confirm).future();
  co_await reconfirmation;
  Future<void> yieldedAgain = toolkit::async::delay(time::Duration::zero());
  co_await yieldedAgain;
  check();

  // 3. The enrollment, beside the start options for the device the backend named.
  Future<json::Json> enrollCall = DraxoRequestChannel::draxoRequest(
      serviceId, "enroll", json::Json{{"challenge_id", textOf(challenge, "challenge_id")}, {"signature", signature}},
      scope.expectedAccountRevision(), ownership);
  // The device id is optional: a missing one reads as empty and merely skips the preparation.
  const std::string deviceId = textOf(challenge, "device_id");
  // Needed only when the prefetch did not do the work. Its failure is swallowed, because an
  // enrollment can succeed without prepared options.
  Future<void> preparation = !prefetched && !deviceId.empty() && ctx.prepareStartOptions
                                 ? ignoringFailure(ctx.prepareStartOptions(serviceId, deviceId))
                                 : toolkit::async::makeReadyFuture();
  const json::Json data = co_await enrollCall;
  co_await preparation;

  // 4. The envelope, verified and bound to this service and this key.
  json::Result<std::string> written = json::writeCompact(data, json::Utf8Policy::RefuseInvalid);
  // Carries the same message as an unreadable reply, so enrollmentUnanswered treats it as no
  // answer rather than as a refusal.
  if (!written.ok()) throw DraxoFormatException(kDraxoResponseMessage);
  const std::string envelope = written.value();
  check();
  Future<json::Json> verification = DraxoProfileVerifier::verify(envelope);
  const json::Json payload = co_await verification;
  // The payload that verify returned must also name this service, since a valid envelope may have
  // been issued for another one.
  if (!draxoProfileMatchesService(payload, serviceId)) throw DraxoFormatException(kIdentityMismatch);
  Future<bool> routing = DraxoProfileVerifier::routingSatisfiesSave(serviceId, envelope, payload);
  const bool routed = co_await routing;
  if (!routed) throw DraxoFormatException(kRoutingNotApplied);
  check();
  // A profile bound to another key would be of no use with the seed held here, even if it is valid
  // for the service.
  if (!credentialNames(payload, identity)) throw DraxoFormatException(kAnotherLocalKey);
  check();
  co_return envelope;
}

// Replaces the refused key and drops the cached profile made with it. Ownership is tested after
// each await, and a loss throws DraxoIdentityOwnershipChanged.
Task<> DraxoEnrollment::_rotateIdentity(std::string serviceId, std::optional<std::string> refusedKeyId,
                                        AccountRequestScope scope, CurrencyTest ownership,
                                        DraxoPolicyRecoveryCapturePtr capture) {
  const CurrencyTest owned = [scope, capture, ownership] {
    return scope.isCurrent() && (!capture || capture->isCurrent()) && (!ownership || ownership());
  };
  const auto check = [&owned] {
    if (!owned()) throw DraxoIdentityOwnershipChanged();
  };
  check();
  Future<std::optional<std::string>> reading = _corporateScope(serviceId, scope).future();
  const std::optional<std::string> corporate = co_await reading;
  check();
  DraxoIdentityRotateOptions options;
  options.corporateScope = corporate;
  // The store receives the test too, so it can ask during its own work and not just before and
  // after.
  options.isCurrent = owned;
  Future<void> rotation = DraxoIdentityStore::rotate(scope.owner(), refusedKeyId, options);
  co_await rotation;
  check();
  const DraxoEnrollmentContext& ctx = state().context;
  Future<void> invalidation = toolkit::async::makeReadyFuture();
  // One of three invalidations is used: the capture's own, the context's hook, or the default
  // cache with the revision counter of this file.
  if (capture) {
    invalidation = capture->invalidateOwnCache(owned);
  } else if (ctx.invalidateProfile) {
    invalidation = ctx.invalidateProfile(serviceId, owned);
  } else {
    // Raised before the cache work starts, so enrollments comparing with the old key lose
    // ownership right away. rotateOnce expects exactly this one step.
    ++state().revisions[serviceId];
    invalidation = DraxoProfileCache::invalidate(serviceId, owned);
  }
  co_await invalidation;
  check();
  if (ctx.keyRotated) {
    ctx.keyRotated(serviceId);
  } else {
    log::debug("connection_events",
               "draxo_key_rotated " + json::Json{{"service_id", serviceId}, {"protocol", "korvel-draxo"}}.dump());
  }
}

// Loads the key for the service's corporate scope, or for none. The caller receives the seed and
// has to wipe it, as attemptOnce does with SeedWipe.
Task<DraxoIdentity> DraxoEnrollment::_identity(std::string serviceId, AccountRequestScope scope, CurrencyTest ownership) {
  const CurrencyTest owned = [scope, ownership] { return scope.isCurrent() && (!ownership || ownership()); };
  if (!owned()) throw DraxoIdentityOwnershipChanged();
  Future<std::optional<std::string>> reading = _corporateScope(serviceId, scope).future();
  const std::optional<std::string> corporate = co_await reading;
  if (!owned()) throw DraxoIdentityOwnershipChanged();
  DraxoIdentityLoadOptions options;
  options.corporateScope = corporate;
  options.isCurrent = owned;
  Future<DraxoIdentity> loading = DraxoIdentityStore::load(scope.owner(), options);
  DraxoIdentity identity = co_await loading;
  if (!owned()) {
    // The identity is not returned on this path, so its seed has to be wiped here.
    identity.wipeSeed();
    throw DraxoIdentityOwnershipChanged();
  }
  co_return identity;
}

// Finds the identity a payload was issued for. If the one passed in does not match, the stored one
// is loaded once more, since a rotation may have replaced it meanwhile; when that differs too, its
// seed is wiped and the result is empty.
Task<std::optional<DraxoIdentity>> DraxoEnrollment::_identityFor(json::Json payload, DraxoIdentity identity,
                                                                 std::string serviceId, AccountRequestScope scope,
                                                                 CurrencyTest ownership) {
  if (credentialNames(payload, identity)) co_return identity;
  Future<DraxoIdentity> loading = _identity(serviceId, scope, ownership).future();
  DraxoIdentity again = co_await loading;
  if (credentialNames(payload, again)) co_return again;
  again.wipeSeed();
  co_return std::nullopt;
}

Task<std::optional<std::string>> DraxoEnrollment::_corporateScope(std::string serviceId, AccountRequestScope scope) {
  // Owner and service are both part of the key, so two accounts on one device keep separate scopes
  // for the same service.
  const std::string key = std::string(kCorporateScopePrefix) + scope.owner() + "." + serviceId;
  std::optional<std::string> stored;
  if (const auto& preference = state().context.preference) {
    Future<std::optional<std::string>> reading = preference(key);
    stored = co_await reading;
  } else {
    Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    const std::shared_ptr<Preferences> prefs = co_await loading;
    stored = prefs->getString(key);
  }
  static const std::regex kScope("^[0-9a-f]{64}$");
  // Accepts exactly 64 lowercase hex digits. A value of 63 digits, or one with capitals, reads as
  // no corporate scope, which also decides whether a key may be rotated without permission.
  if (!stored || !std::regex_match(*stored, kScope)) co_return std::nullopt;
  co_return stored;
}

Future<bool> DraxoEnrollment::preEnroll(std::string serviceId) { return runPreEnroll(std::move(serviceId), false).future(); }

Future<bool> DraxoEnrollment::preEnrollReplacing(std::string serviceId) {
  return runPreEnroll(std::move(serviceId), true).future();
}

// Fetches an envelope before a connect needs it. A failure of the enrollment or the invalidation
// is logged and returned as false, so the caller can simply go on to the normal connect.
Task<bool> DraxoEnrollment::runPreEnroll(std::string serviceId, bool replacing) {
  const DraxoEnrollmentKey before = _enrollmentKey(serviceId);
  std::exception_ptr failure;
  try {
    Future<std::string> shared = _enrollShared(serviceId);
    // Recovery waits no longer than its bound, after which the timeout ends up as false like other
    // failures. The ordinary case waits as long as the enrollment takes.
    Future<std::string> bounded = replacing ? toolkit::async::timeout(shared, kRecoveryBound) : shared;
    const std::string envelope = co_await bounded;
    // If the key moved on during the enrollment, the envelope belongs to a former state and is not
    // kept.
    if (_enrollmentKey(serviceId) != before) co_return false;
    if (!replacing) {
      keepPreEnrolled(before.text(), envelope);
      co_return true;
    }
    // The next connect must not fall back to the refused profile.
    const DraxoEnrollmentContext& ctx = state().context;
    // An empty test: this invalidation carries no ownership condition.
    const CurrencyTest always;
    Future<void> invalidation = toolkit::async::makeReadyFuture();
    if (ctx.invalidateProfile) {
      invalidation = ctx.invalidateProfile(serviceId, always);
    } else {
      ++state().revisions[serviceId];
      invalidation = DraxoProfileCache::invalidate(serviceId, always);
    }
    co_await invalidation;
    // The key is read again because the invalidation changed it. With the default counter at 2
    // before and 3 after, an envelope kept under 2 would not be found by the next connect.
    keepPreEnrolled(_enrollmentKey(serviceId).text(), envelope);
    co_return true;
  } catch (...) {
    failure = std::current_exception();
  }
  log::debug("DRAXO", std::string(replacing ? "DRAXO recovery pre-enroll failed: " : "DRAXO pre-enroll deferred to the connect: ") +
                          draxoFailureReason(failure));
  co_return false;
}

// Hands a kept envelope out once. It leaves the table even when it turns out too old, so a later
// call cannot meet it again.
std::optional<std::string> DraxoEnrollment::_takePreEnrolled(const std::string& serviceId) {
  auto& table = state().preEnrolled;
  const auto it = table.find(_enrollmentKey(serviceId).text());
  if (it == table.end()) return std::nullopt;
  PreEnrolled kept = std::move(it->second);
  table.erase(it);
  // An envelope exactly as old as the lifetime is still given out; a moment later it is not.
  if (clock().now() - kept.at > kPreEnrolledLifetime) return std::nullopt;
  return std::move(kept.envelope);
}

Task<> DraxoEnrollment::_remember(std::string serviceId, std::string envelope, CurrencyTest ownership) {
  const DraxoEnrollmentContext& ctx = state().context;
  // With offline-first on, each profile may be cached. Otherwise a corporate one is cached only if
  // cacheWanted says so, and one without a corporate scope is cached regardless.
  bool cache = ctx.offlineFirst ? ctx.offlineFirst() : OfflineFirstPolicy::enabled();
  if (!cache) {
    const AccountRequestScope now = captureAccountRequestScope(MyApiAccountClient::instance());
    Future<std::optional<std::string>> reading = _corporateScope(serviceId, now).future();
    const std::optional<std::string> corporate = co_await reading;
    cache = !corporate || (ctx.cacheWanted && ctx.cacheWanted(serviceId));
  }
  // Ownership is tested after the corporate scope was read, with no await between this test and
  // the store call. Without a store hook nothing is kept, and that is no error.
  if (!cache || !ctx.storeProfile || (ownership && !ownership())) co_return;
  const std::string owner = currentOwner();
  Future<void> storing = ctx.storeProfile(owner, serviceId, envelope);
  co_await storing;
}

// True when the backend gave no usable answer, as opposed to an answer that refuses. No error at
// all is false.
bool DraxoEnrollment::enrollmentUnanswered(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const DraxoFormatException& e) {
    // Of the format errors only the unreadable reply counts; a bad challenge or a profile for
    // another service was an answer.
    return e.message() == kDraxoResponseMessage;
  } catch (const SessionRefreshFailed& e) {
    return e.outcome() == RefreshOutcome::unreachable;
  } catch (const http::HttpException& e) {
    // Comes before the response test, because a body that could not be parsed counts as unanswered
    // even though a response arrived. The pointer form of any_cast gives null for another content
    // instead of throwing.
    const auto* inner = std::any_cast<std::exception_ptr>(&e.error());
    if (inner != nullptr && *inner && toolkit::async::typeNameOf(*inner) == "FormatException") return true;
    // From here on, any response means the backend was reached, whatever its status.
    if (e.response()) return false;
    switch (e.kind()) {
      case http::FailureKind::connectTimeout:
      case http::FailureKind::sendTimeout:
      case http::FailureKind::receiveTimeout:
      case http::FailureKind::connectionError:
        return true;
      case http::FailureKind::other:
        // An unspecified failure counts only when its cause lies in the connection itself.
        return e.cause() == http::FailureCause::socket || e.cause() == http::FailureCause::hostLookup ||
               e.cause() == http::FailureCause::tlsHandshake || e.cause() == http::FailureCause::httpProtocol;
      default:
        return false;
    }
  } catch (const toolkit::async::TimeoutException&) {
    return true;
  } catch (...) {
    return false;
  }
}

// True only for a decision that asking again will not change: a revoked corporate key, or a
// response whose reason is one of the three named below.
bool DraxoEnrollment::enrollmentRefusedFinally(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const CorporateDeviceKeyRevoked&) {
    return true;
  } catch (const http::HttpException& e) {
    if (!e.response()) return false;
    const int status = e.response()->statusCode;
    // The status has to be one that can carry a decision before the body's reason is looked at.
    if (!HttpStatusPolicy::mayBeDecision(status)) return false;
    const http::Response& answer = *e.response();
    // The reason is read from decoded JSON if there is any, otherwise from the raw body. Without a
    // reason none of the comparisons matches.
    const std::optional<std::string> reason =
        answer.decodedAsJson ? ServerDecision::reasonOf(answer.data) : ServerDecision::reasonOf(answer.body);
    return reason == "revoked" || reason == "inactive" || reason == "not_found";
  } catch (...) {
    return false;
  }
}

// An unanswered enrollment allows offline use whatever the policy. For the rest offline-first has
// to be on, and neither a StateError nor a final refusal may be the cause. A timeout passes even
// with the policy off; a revoked corporate key does not pass even with it on.
bool DraxoEnrollment::enrollmentAllowsOffline(const std::exception_ptr& error) {
  if (enrollmentUnanswered(error)) return true;
  const DraxoEnrollmentContext& ctx = state().context;
  if (!(ctx.offlineFirst ? ctx.offlineFirst() : OfflineFirstPolicy::enabled())) return false;
  try {
    if (error) std::rethrow_exception(error);
  } catch (const StateError&) {
    return false;
  } catch (...) {
  }
  return !enrollmentRefusedFinally(error);
}

// Builds the text for a failure. A revoked corporate key has a fixed text; a known refusal puts
// its code in front, as in "code: DRAXO enrollment failed: reason".
std::string DraxoEnrollment::enrollmentFailureDetail(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const CorporateDeviceKeyRevoked&) {
    return kCorporateRevokedDetail;
  } catch (...) {
  }
  std::string detail = "DRAXO enrollment failed: " + draxoFailureReason(error);
  if (const std::optional<DraxoRefusal> refusal = draxoRefusalOf(error)) {
    detail = std::string(draxoRefusalCode(*refusal)) + ": " + detail;
  }
  return detail;
}

bool DraxoEnrollment::isEnrollmentDescriptor(const std::optional<std::string>& text) {
  if (!text) return false;
  return isDraxoEnrollmentDescriptor(std::string_view(*text));
}

Future<bool> DraxoEnrollment::forgetAlwaysOnOrOwe(const std::string& owner) {
  (void)owner;
  return toolkit::async::makeReadyFuture(true);
}

Future<void> DraxoEnrollment::settleAlwaysOnForgetDebt(const std::string& owner) {
  (void)owner;
  return toolkit::async::makeReadyFuture();
}

}  // namespace korvel::app
