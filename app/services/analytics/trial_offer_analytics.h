#pragma once

// TrialOfferAnalytics: the app's one recorder of analytics and diagnostic events. The name
// is kept from its first use (the trial offer's events); every subsystem that reports
// something hands it a name and flat properties:
//
//   TrialOfferAnalytics::recordEvent("speed_test_finished", {{"download_mbps", 41.5}});
//   TrialOfferAnalytics::recordAnywhere("dns_failure", {{"host_class", "api"}});
//   TrialOfferAnalytics::recordEventForOwner(owner, "connected", props);  // owner captured earlier
//   auto recorder = TrialOfferAnalytics::captureDiagnosticRecorder();   // filed as of now
//   recorder("api_request_finished", props);
//   std::string id = co_await TrialOfferAnalytics::deviceId();          // a UUID, kept
//
// Each event is stamped {"event_id" (random UUID v4), "name", "ts" (ms since the epoch),
// "props"}; properties that are null or "" are dropped, and the diagnostic context
// (session, screen, attempt) fills the keys the event does not have. The queue follows the
// account: "account_" + the owner id while an account is signed in, "anonymous" while no
// access token is held (recordAnywhere and screenView only; the others drop the event), and
// a pending list in the preferences while a token is held whose owner cannot be read yet.
// The pending list joins the owner's queue at the next delivery unless the account changed
// in between, and is removed at a sign-out. Every stamped event goes to the journal's serial
// writer, which admits, writes and delivers it.
//
// Recording never fails its caller and never changes what it observes: the futures the
// entry points answer complete (without error) once the event has been handed on, and can be
// dropped. Only appendNativeNoticeFactDurably reports failures. All state is process-wide,
// made at first use and never freed; everything runs on the app's event loop.
//
// The members implemented under recorder/ (this folder includes neither recorder/ nor
// journal/, which both build on it).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/store/verification/store_verification_observation.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class Preferences;
struct TrialOffer;

// The named extras of a purchase event (TrialOfferAnalytics::recordPurchase).
struct PurchaseEventDetails {
  std::optional<std::string> detail;  // left out when empty
  std::optional<std::int64_t> elapsedMs;
  std::optional<bool> ok;
  std::optional<std::string> reason;
  std::optional<StoreVerificationObservation> verification;
  StoreVerificationStage verificationStage = StoreVerificationStage::checkout;
};

// A recorder captured at one moment: it files every event the way the account stood then.
using DiagnosticRecorder = std::function<void(const std::string& name, const json::Json& props)>;

class TrialOfferAnalytics {
 public:
  static constexpr const char* kDeviceIdKey = "analytics_device_id";
  static constexpr const char* kFirstOpenKey = "analytics_first_open";
  static constexpr const char* kAnonymousOutboxKey = "analytics_anonymous_outbox";
  static constexpr const char* kPendingKey = "trial_offer_events_pending";
  // Followed by an owner id: events of an earlier version waiting for that owner's queue.
  static constexpr const char* kOwnerEventsPrefix = "trial_offer_events_";
  static constexpr const char* kAnonymousQueue = "anonymous";
  static constexpr const char* kAccountQueuePrefix = "account_";

  // For the signed-in account; dropped while no access token is held.
  static toolkit::async::Future<void> recordEvent(const std::string& name, const json::Json& props);
  // For an owner captured earlier; a null owner behaves as recordEvent.
  static toolkit::async::Future<void> recordEventForOwner(const std::optional<std::string>& owner,
                                                          const std::string& name, const json::Json& props);
  // Also while signed out (then into the anonymous queue).
  static toolkit::async::Future<void> recordAnywhere(const std::string& name, const json::Json& props);
  // Captures token held, owner, account revision and process tag now.
  static DiagnosticRecorder captureDiagnosticRecorder();
  // "true|<owner or null>|<revision>|<process tag>": equal texts route alike.
  static std::string diagnosticRecorderScope();

  // The screen becomes the diagnostics' current screen, then "screen_view" {"screen"}.
  static toolkit::async::Future<void> screenView(const std::string& screen);
  // "login_failed" / "signup_failed": props + the test drive's correlation + "method" and
  // "reason" ("unknown" when empty, at most 80 characters); recorded anywhere.
  static toolkit::async::Future<void> authFailed(const std::string& name, const json::Json& props,
                                                 const std::string& method, const std::optional<std::string>& reason);
  // A trial-offer event ("trial_offer_shown", ...) for the signed-in account; not filtered.
  static toolkit::async::Future<void> record(const std::string& name, const TrialOffer& offer,
                                             const std::string& placement = "first_login_fullscreen",
                                             const std::optional<std::string>& reason = std::nullopt);
  // A purchase event ("purchase_initiated", ...) for the signed-in account; not filtered.
  static toolkit::async::Future<void> recordPurchase(const std::string& name, const std::string& productId,
                                                     const PurchaseEventDetails& details = {});
  // "app_open" {"cold"}: cold at start (with the one-time "first_open" prepared and a flush
  // after it), warm on return to the foreground at most once per 30 minutes.
  static toolkit::async::Future<void> recordAppOpen(bool coldStart);
  // Writes what is waiting and delivers it (the journal writer's flush).
  static toolkit::async::Future<void> flush();
  // The analytics device id: "analytics_device_id" when it holds a valid UUID, else a new
  // random UUID v4 stored there. One lookup serves every caller; a failed one is tried again.
  static toolkit::async::Future<std::string> deviceId();

  // One fact about a native blocked-site notice, as event `eventId` of the owner's queue;
  // completes once it is on disk. Fails with std::invalid_argument "Invalid native notice
  // fact" (nothing written) or with the journal's failure.
  static toolkit::async::Future<void> appendNativeNoticeFactDurably(const std::string& eventId,
                                                                    const std::string& owner,
                                                                    const std::string& state, std::int64_t ts);

  // --- For the journal's delivery loop ---
  // The pending events this process may deliver for the current owner (JSON texts, in list
  // order); removes the pending list when `remove` (the removal is started, not awaited).
  static std::vector<std::string> _migratePending(Preferences& prefs, bool remove = true);
  // Completes the one-time "first_open" (into the anonymous outbox); `create` makes it when
  // none was made yet. Failures arm the periodic flush and leave the work for the next one.
  static toolkit::async::Future<void> _prepareFirstOpen(bool create = false);
  // The "first_open" event still being prepared, or null.
  static json::Json firstOpenInProgress();
  // The tag of this process run (a UUID v4).
  static const std::string& processTag();

  // An event as the builder makes it: id, name, now, the props without null or "" (and
  // normalised for "app_error").
  static json::Json _event(const std::string& name, const json::Json& props);

  // Forgets the loaded device id, the first-open in progress, the last app open and the
  // sign-out watch (tests, a new world with a new API client).
  static void reset();
};

}  // namespace korvel::app
