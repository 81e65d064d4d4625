/*
 * Keeps at most one active start of blocked-site notices for the process and ties it to the
 * account that made it. prepare puts a start into the shared slot, didReady matches it against a
 * native snapshot and stores a receipt, and restoreForTap rebuilds it from that receipt when the
 * slot is empty. Native requests go out through _request, and their replies count only while
 * _holds still finds the same start in the slot, because any wait may see it replaced. retire
 * empties the slot, withdraws the notices and tells the native side. Progress is published through
 * availability, and failures mostly end as recorded facts, not as errors for the caller.
 */
#include "app/services/notifications/blocked/blocked_os_notifications.h"

#include <exception>
#include <utility>

#include "app/localization/app_locale.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/app_error_metadata.h"
#include "app/services/draxo/endpoints/draxo_block_notice_binding.h"
#include "app/services/notifications/blocked/blocked_os_receipt.h"
#include "app/services/notifications/blocked/blocked_os_snapshot.h"
#include "app/services/notifications/blocked/notices/blocked_os_company_payload.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/scope/reminder_owned_preferences.h"
#include "app/services/site/site_host_settings.h"
#include "app/services/token_refresh/token_refresh.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/hex.h"
#include "lib/crypto/random_source.h"
#include "lib/crypto/sha256.h"
#include "lib/crypto/uuid.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/log/log.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace channels = toolkit::channels;

namespace {

constexpr const char* kLogTag = "blocked_os";
// A profile envelope is a few kilobytes; larger texts are not looked into.
constexpr std::size_t kMaxEnvelopeBytes = 1 << 20;

// The one set of data behind the static methods. active is the slot that _holds compares against,
// so a start that is no longer in it has lost the right to change anything shared.
struct State {
  BlockedOsNotifications::Config config;
  BlockedOsStartPtr active;
  // Set only while a restore is waiting, so that further callers join that run and do not start a
  // second one.
  std::optional<async::Future<void>> restoring;
  bool installed = false;
};

State& state() {
  static auto* s = new State;  // process-wide, never freed
  return *s;
}

const char* word(bool value) { return value ? "true" : "false"; }

// The payload bytes of a profile envelope, only in their one canonical base64 form.
std::optional<crypto::Bytes> envelopePayload(const std::string& envelopeText) {
  const std::optional<json::Json> envelope = json::readBounded(envelopeText, kMaxEnvelopeBytes);
  if (!envelope || !envelope->is_object()) return std::nullopt;
  const std::optional<std::string> payload = json::textMember(*envelope, "payload");
  if (!payload) return std::nullopt;
  std::optional<crypto::Bytes> bytes = crypto::base64Decode(*payload);
  // Encoding again and comparing refuses texts that decode to the same bytes by another spelling.
  // "QQ==" and "QR==" can both decode to the letter A, but only the first is what the encoder
  // writes. An empty payload is refused too.
  if (!bytes || bytes->empty() || crypto::base64Encode(*bytes) != *payload) return std::nullopt;
  return bytes;
}

// Runs once the start has been dispatched: match the snapshot, adopt it, store the receipt, send
// the configuration and, if needed, begin polling. Each step relies on the one before it.
async::Task<> didReadyTask(BlockedOsStartPtr start) {
  // prepare does not set dispatched, so a start that never got the flag is left untouched here.
  if (!BlockedOsNotifications::_holds(start) || !start->dispatched) co_return;
  try {
    channels::EncodableMap ask = start->selectors();
    async::Future<channels::EncodableValue> asking = BlockedOsNotifications::_request(std::move(ask));
    const std::optional<json::Json> snapshot = decodeBlockedOsReply(co_await asking);
    if (!BlockedOsNotifications::_sameSnapshot(start, snapshot, true)) {
      if (BlockedOsNotifications::_holds(start)) {
        BlockedOsNotifications::availability().setValue("unavailable");
        BlockedOsNotifications::_fact(start, "scope_unavailable", true);
      }
      co_return;
    }
    // Must precede the receipt, which is built from the start. restoreTask later compares the
    // receipt's profile scope and start history generation with a new snapshot.
    BlockedOsNotifications::_adopt(*start, *snapshot);
    start->nativeNoticeProducer = json::booleanMember(*snapshot, "native_notice_producer") == true;
    BlockedOsNotifications::availability().setValue("available");

    const std::string key = start->owner->accountScope().key(BlockedOsNotifications::kStartKey);
    const std::string receipt = blockedOsReceiptText(*start, BlockedOsNotifications::_processScope());
    async::Future<std::optional<bool>> writing = ReminderOwnedPreferences::run<bool>(
        start->owner->accountScope(), [start, key, receipt](std::shared_ptr<Preferences> prefs) {
          // The write may get its turn after another start took over, and must then not replace
          // that start's receipt. Answering true keeps this from being taken for a failed save.
          if (!BlockedOsNotifications::_holds(start)) return async::makeReadyFuture(true);
          return prefs->setString(key, receipt);
        });
    const std::optional<bool> written = co_await writing;
    if (written == false) throw async::StateError("Block notification receipt not saved");

    if (!BlockedOsNotifications::_holds(start)) co_return;
    async::Future<void> configuring = BlockedOsNotifications::updatePreference(start);
    co_await configuring;
    // Polling is only for a native side that does not produce the notices itself.
    if (!start->nativeNoticeProducer && BlockedOsNotifications::_holds(start)) {
      // The start owns the timer, so a strong pointer in the callback would form a cycle and keep
      // the start alive. With the weak one, a tick after its release does nothing.
      std::weak_ptr<BlockedOsStart> weak = start;
      start->pollTimer = async::Timer::periodic(BlockedOsNotifications::kPollPeriod, [weak] {
        if (BlockedOsStartPtr polled = weak.lock()) BlockedOsNotifications::_poll(polled).ignore();
      });
    }
  } catch (const std::exception&) {
    // The start stays in the slot after a failure; only the fact is recorded.
    if (BlockedOsNotifications::_holds(start)) BlockedOsNotifications::_fact(start, "configuration_failed", true);
  }
}

// Combines the stored choice with the system permission, puts the result on the start and sends it
// to the native side. It runs after didReady, after a change of the switch and after a change of
// language.
async::Task<> updatePreferenceTask(BlockedOsStartPtr start) {
  // Reads the choice of the start's own account, which need not be the one signed in by the time
  // this runs.
  async::Future<bool> reading = BlockedOsNotifications::notificationsOn(start->owner->accountScope());
  const bool wanted = co_await reading;
  async::Future<NotificationPermission> checking = LocalNotifier::checkPermission();
  const NotificationPermission permission = co_await checking;
  // Two waits lie behind, so the start is tested before its fields are changed.
  if (!BlockedOsNotifications::_holds(start)) co_return;
  const bool granted = permission == NotificationPermission::granted;
  start->permission = granted                                       ? "authorized"
                      : permission == NotificationPermission::denied ? "denied"
                                                                     : "unknown";
  // Both are needed: a wanted notice without permission, or a permission without the wish, leaves
  // the start disabled.
  start->enabled = wanted && granted;
  // With the switch on, the fact names the permission, for example "permission_denied". With it
  // off it is "disabled", whatever the permission.
  BlockedOsNotifications::_fact(start, wanted ? "permission_" + start->permission : "disabled");

  channels::EncodableMap ask = start->selectors();
  ask.set("draxo_request", "block_notice_configure");
  ask.set("configuration", start->configuration());
  async::Future<channels::EncodableValue> asking = BlockedOsNotifications::_request(std::move(ask));
  const std::optional<json::Json> reply = decodeBlockedOsReply(co_await asking);
  if (!BlockedOsNotifications::_holds(start)) co_return;
  // A missing or refusing reply switches the start off locally, so it does not claim to be enabled
  // when the native side never took the configuration.
  if (!reply || json::booleanMember(*reply, "accepted") != true) {
    start->enabled = false;
    BlockedOsNotifications::_fact(start, "configuration_unavailable", true);
  }
}

// Whether the receipt may be brought back in this run for this request scope.
bool receiptBelongsHere(const BlockedOsReceipt& receipt, const AccountRequestScope& scope) {
  // A session restored at the present account revision may use any stored receipt. Otherwise the
  // receipt must come from this very process and the same revision, so after a restart, when
  // _processScope has a new value, only the first test can let it through.
  if (TokenRefresh::sessionRestoredRevision() == MyAPI::accountRevision().value()) return true;
  return receipt.processScope == BlockedOsNotifications::_processScope() &&
         receipt.accountRevision == scope.expectedAccountRevision();
}

// Rebuilds a start from the stored receipt and keeps it only if the native side still reports the
// same profile and history. The early exits leave the slot as it was.
async::Task<> restoreTask(AccountRequestScope scope, ReminderAccountScope account) {
  if (!captureBlockedNoticeAuthBinding(scope) || !account.mayStore()) co_return;
  async::Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await opening;
  // prepare may have filled the slot while the preferences were opening; a fresh start wins over a
  // restored one.
  if (!scope.isCurrent() || !account.mayStore() || state().active) co_return;

  const std::optional<std::string> text = prefs->getString(account.key(BlockedOsNotifications::kStartKey));
  const std::optional<BlockedOsReceipt> receipt = text ? readBlockedOsReceipt(*text) : std::nullopt;
  if (!receipt || !receiptBelongsHere(*receipt, scope)) co_return;
  // The epoch, nonce and digest come from the receipt, because the owner must be the one the
  // native side already knows and not a new one.
  auto owner = std::make_shared<BlockedOsOwner>(account, receipt->ownerEpoch, receipt->commandNonce,
                                                receipt->payloadSha256, receipt->serviceId,
                                                [scope] { return scope.isCurrent(); });
  if (!owner->valid()) co_return;

  auto start = std::make_shared<BlockedOsStart>(owner, receipt->authBinding, MyAPI::trialAnalyticsOwner(),
                                                BlockedOsNotifications::_clock());
  // Both this flag and the slot below must be set before the request. _sameSnapshot demands them,
  // so without either one no reply could ever match.
  start->dispatched = true;
  state().active = start;
  try {
    async::Future<channels::EncodableValue> asking = BlockedOsNotifications::_request(start->selectors());
    const std::optional<json::Json> snapshot = decodeBlockedOsReply(co_await asking);
    // Beyond the usual match, the snapshot must name the profile scope and the start history
    // generation that the receipt recorded.
    if (BlockedOsNotifications::_sameSnapshot(start, snapshot, true) &&
        json::textMember(*snapshot, "profile_scope") == receipt->profileScope &&
        json::textMember(*snapshot, "owner_start_history_generation") == receipt->ownerStartHistoryGeneration) {
      BlockedOsNotifications::_adopt(*start, *snapshot);
      start->nativeNoticeProducer = json::booleanMember(*snapshot, "native_notice_producer") == true;
      BlockedOsNotifications::availability().setValue("available");
      co_return;
    }
  } catch (const std::exception&) {
  }
  // Reached by a mismatch and by a failed request alike, since the catch above falls through. The
  // slot must not keep a start that was never confirmed.
  BlockedOsNotifications::retire(start);
}

// Frees the restoring slot on success and on failure. Left filled, it would hand each later caller
// the old result and no new restore could run.
async::Task<> restoreRun(AccountRequestScope scope, ReminderAccountScope account) {
  try {
    async::Task<> restoring = restoreTask(std::move(scope), std::move(account));
    co_await restoring;
  } catch (...) {
    state().restoring.reset();
    throw;
  }
  state().restoring.reset();
}

}  // namespace

void BlockedOsNotifications::configure(Config config) { state().config = std::move(config); }

// Drops the state without retiring the active start, so no native request goes out and no notices
// are withdrawn.
void BlockedOsNotifications::reset() {
  State& s = state();
  if (s.active) s.active->pollTimer.cancel();
  s.active.reset();
  s.restoring.reset();
  // The next start listens again (a test's world may have replaced the account's notifier).
  s.installed = false;
  availability().setValue("unavailable");
}

const time::Clock& BlockedOsNotifications::_clock() {
  const time::Clock* clock = state().config.clock;
  return clock != nullptr ? *clock : time::SystemClock::instance();
}

// Random and made once per process, 32 bytes written as 64 hex digits. Receipts carry it so that a
// later run can tell they were written by another process.
const std::string& BlockedOsNotifications::_processScope() {
  static const auto* scope = new std::string(crypto::hexEncode(crypto::defaultRandomSource().bytes(32)));
  return *scope;
}

// Entry points call this freely; the flag is set before the listeners are added, so they are
// registered once until reset.
void BlockedOsNotifications::_install() {
  State& s = state();
  if (s.installed) return;
  s.installed = true;
  // After an account change the active start may belong to someone else; it is retired here
  // without waiting for the next request to notice.
  MyAPI::accountRevision().addListener([] {
    const BlockedOsStartPtr active = state().active;
    if (active && !active->owner->isCurrent()) retire(active);
  });
  // A new language sends the configuration again, but only for a start that was dispatched and is
  // still current.
  AppLocale::addListener([] {
    const BlockedOsStartPtr active = state().active;
    if (active && active->dispatched && active->owner->isCurrent()) updatePreference(active).ignore();
  });
}

// Returns null on every refusal. The previous start is retired only after all checks have passed,
// so a refused call leaves it working.
BlockedOsStartPtr BlockedOsNotifications::prepare(const AccountRequestScope& scope, std::function<bool()> stillCurrent,
                                                  const std::string& envelopeText, const std::string& serviceId) {
  try {
    _install();
    const std::optional<std::string> binding = captureBlockedNoticeAuthBinding(scope);
    const ReminderAccountScope account = ReminderAccount::capture();
    const bool requestCurrent = scope.isCurrent();
    const bool starterCurrent = stillCurrent && stillCurrent();
    const bool mayStore = account.mayStore();
    if (!binding || !requestCurrent || !starterCurrent || !mayStore || account.owner() != scope.owner()) {
      log::debug(kLogTag, std::string("BlockedOs: no notice custody for this start (auth=") +
                              word(binding.has_value()) + " account=" + word(requestCurrent) + " store=" +
                              word(mayStore) + ")");
      return nullptr;
    }
    const std::optional<crypto::Bytes> payload = envelopePayload(envelopeText);
    if (!payload) return nullptr;

    // stillCurrent may be called without a test here, because an empty function has already been
    // refused through starterCurrent.
    std::function<bool()> ownerTest = [scope, stillCurrent] { return scope.isCurrent() && stillCurrent(); };
    auto owner = std::make_shared<BlockedOsOwner>(
        BlockedOsOwner::create(account, crypto::sha256Hex(*payload), serviceId, std::move(ownerTest)));
    if (!owner->valid()) return nullptr;

    // Retiring comes first because it clears the slot and sets availability to "unavailable",
    // which would otherwise overwrite the "pending" below.
    retire(state().active);
    availability().setValue("pending");
    auto start = std::make_shared<BlockedOsStart>(owner, *binding, MyAPI::trialAnalyticsOwner(), _clock());
    start->company = blockedOsCompanyPayload(
        std::string_view(reinterpret_cast<const char*>(payload->data()), payload->size()));
    state().active = start;
    return start;
  } catch (const std::exception&) {
    return nullptr;
  }
}

async::Future<void> BlockedOsNotifications::didReady(BlockedOsStartPtr start) {
  if (!start) return async::makeReadyFuture();
  return didReadyTask(std::move(start)).future();
}

async::Future<void> BlockedOsNotifications::updatePreference(BlockedOsStartPtr start) {
  return updatePreferenceTask(std::move(start)).future();
}

// Can be called repeatedly and for starts that are no longer active: the owner is marked at once,
// so a second call returns at the first test.
void BlockedOsNotifications::retire(const BlockedOsStartPtr& given) {
  // A copy: the caller may hand in the active slot itself, which is cleared below.
  const BlockedOsStartPtr start = given;
  if (!start || start->owner->retired()) return;
  start->owner->retire();
  start->pollTimer.cancel();
  // Retiring an older start late must not empty the slot or change the availability of the one
  // that replaced it.
  if (state().active == start) {
    state().active.reset();
    availability().setValue("unavailable");
  }
  // The withdrawal is not awaited. The callback keeps the start alive, so a failure can still be
  // recorded against its owner.
  LocalNotifier::withdrawBlockedOwner(start->owner).onComplete([start](const async::Future<void>& done) {
    if (done.hasError()) _fact(start, "cleanup_failed", true);
  });
  // The native side is told only about a start that was dispatched to it; the reply is not needed.
  if (start->dispatched) {
    channels::EncodableMap ask = start->selectors();
    ask.set("draxo_request", "block_notice_retire");
    _request(std::move(ask)).ignore();
  }
}

// With an active start there is nothing to do, and callers during a running restore share its
// future. The request scope and the account are captured now, so a change during the run is
// noticed.
async::Future<void> BlockedOsNotifications::restoreForTap() {
  _install();
  State& s = state();
  if (s.active) return async::makeReadyFuture();
  if (s.restoring) return *s.restoring;
  async::Task<> running =
      restoreRun(captureAccountRequestScope(MyApiAccountClient::instance()), ReminderAccount::capture());
  async::Future<void> done = running.future();
  // A run that finished before its first wait has already cleared the slot.
  if (!done.isReady()) s.restoring = done;
  return done;
}

// Stricter than _holds: the profile scope is present only once a snapshot has been adopted, so a
// start that is still pending does not pass.
bool BlockedOsNotifications::isCurrentReceipt(const BlockedOsStartPtr& start) {
  return start && start->owner->isCurrent() && start->profileScope && state().active == start;
}

// Begins as "unavailable", becomes "pending" in prepare and "available" once a snapshot matches.
// Failure to match and retirement lead back to "unavailable".
async::ValueNotifier<std::string>& BlockedOsNotifications::availability() {
  static auto* notifier = new async::ValueNotifier<std::string>("unavailable");  // never freed
  return *notifier;
}

BlockedOsStartPtr BlockedOsNotifications::current() { return state().active; }

// The test to repeat after every wait. It compares the pointer, so a newer start for the same
// account and service does not count as this one.
bool BlockedOsNotifications::_holds(const BlockedOsStartPtr& start) {
  return start && start->owner->isCurrent() && state().active == start;
}

bool BlockedOsNotifications::_sameSnapshot(const BlockedOsStartPtr& start, const std::optional<json::Json>& snapshot,
                                           bool initial) {
  // The order matters: the snapshot is dereferenced in the last test, which is reached only if it
  // exists and the start is held and dispatched.
  return snapshot && _holds(start) && start->dispatched && blockedOsSnapshotMatches(*start, *snapshot, initial);
}

// Overwrites all five fields, so a member absent from the snapshot becomes empty, or 0 for the
// native generation, and no older value survives.
void BlockedOsNotifications::_adopt(BlockedOsStart& start, const json::Json& snapshot) {
  start.profileScope = json::textMember(snapshot, "profile_scope");
  start.historyGeneration = json::textMember(snapshot, "history_generation");
  start.nativeGeneration = blockedOsNativeGeneration(snapshot).value_or(0);
  start.appliedPayloadSha256 = json::textMember(snapshot, "applied_payload_sha256");
  start.ownerStartHistoryGeneration = json::textMember(snapshot, "owner_start_history_generation");
}

async::Future<channels::EncodableValue> BlockedOsNotifications::_request(channels::EncodableMap request) {
  channels::BinaryMessenger* messenger = state().config.messenger;
  if (messenger == nullptr) {
    // A missing channel gives a failed future and does not throw on the spot, so callers that
    // ignore the reply need no guard and those that await it meet the error in their own catch.
    return async::makeFailedFuture<channels::EncodableValue>(
        std::make_exception_ptr(async::StateError("No runner channel for block notices")));
  }
  const channels::MethodChannel channel(kChannel, *messenger);
  return channel.invokeMethod(kMethod, std::move(request)).then([](const channels::MethodOutcome& outcome) {
    return outcome.valueOrThrow(kChannel, kMethod);
  });
}

// Reporting must not disturb the work it describes, so exceptions end here and the futures are
// ignored.
void BlockedOsNotifications::_fact(const BlockedOsStartPtr& start, const std::string& state, bool error) {
  try {
    const std::string name = error ? "app_error" : "ui_action";
    json::Json props = json::Json::object();
    props["action"] = "blocked_os_notification";
    props["state"] = state;
    props["source"] = "blocked_rule";
    props["service_id"] = start->owner->serviceId();
    if (error) props["reason"] = state;
    props = AppErrorMetadata::forEvent(name, props);
    // These three states go through the durable append under a fresh random id, and only if there
    // is an analytics owner. The others, and these without an owner, are recorded as ordinary
    // events.
    const bool explanation =
        state == "explanation_requested" || state == "explanation_opened" || state == "explanation_open_failed";
    if (start->analyticsOwner && explanation) {
      TrialOfferAnalytics::appendNativeNoticeFactDurably(crypto::uuidV4(), *start->analyticsOwner, state,
                                                         time::toUnixMillis(time::SystemClock::instance().wallNow()))
          .ignore();
      return;
    }
    TrialOfferAnalytics::recordEventForOwner(start->analyticsOwner, name, props).ignore();
  } catch (const std::exception&) {
  }
}

std::string BlockedOsNotifications::explanation() {
  const std::string& site = state().config.site;
  // The configured site is joined as it stands, so it should come with its scheme and without a
  // closing slash. An empty one falls back to the primary domain.
  return (site.empty() ? "https://www." + SiteHostSettings{}.primaryDomain : site) + "/blocked";
}

// Appending the query this way works because explanation() ends in a plain path with no query of
// its own.
std::string BlockedOsNotifications::companyExplanation() { return explanation() + "?source=company"; }

}  // namespace korvel::app
