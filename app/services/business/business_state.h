#pragma once

// BusinessState: the signed-in account's company side (one per process): its organisations,
// the invitations waiting for it, the VPN grants that give it company services, the company
// notifications (administrator replies) and the policy bundles of the granted entry services.
// Records stay the JSON objects the company API sent; a load replaces the lists as a whole,
// so a reader that took a list keeps a consistent snapshot.
//
//   BusinessState& business = BusinessState::instance();
//   business.start();                                   // the home screen, once created
//   business.corporateServicesSeen({"1004"});           // after each services fetch
//   co_await business.refresh();                        // joins a load already in flight
//   std::optional<std::string> org = business.organizationForService("1004");
//
// Refreshes itself every 300 s while it has a company and the app is in front, when the
// network comes back, on resume (after 300 s with a company, 6 h without) and when a company
// service shows up that no grant names. A backend without the company API ("unsupported")
// empties the state and stops the automatic refreshes until the account changes.
// Runs on the app's event loop; no locks.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/models/speed_limit.h"
#include "app/services/notifications/scope/notice_origin.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/scheduler/app_lifecycle_state.h"

namespace korvel::app {

// The company bundle of an entry service: the other granted services the company's policy
// routes traffic to from that entry, in policy order, without the entry and without repeats.
struct CorporateBundle {
  std::string entryServiceId;
  // The policy's "name"; empty when the policy names none.
  std::string name;
  std::vector<std::string> memberServiceIds;

  bool operator==(const CorporateBundle&) const = default;
};

class BusinessState : public toolkit::async::ChangeNotifier {
 public:
  static constexpr std::chrono::seconds kRefreshPeriod{300};
  // Resume refreshes a state older than this: with a company, and without one.
  static constexpr std::chrono::seconds kResumeWithCompany{300};
  static constexpr std::chrono::seconds kResumeWithoutCompany{21600};
  // The policies of an unchanged set of grants are fetched again after this.
  static constexpr std::chrono::seconds kBundlesMaxAge{1800};

  static BusinessState& instance();

  // The local time now (the system clock unless replaced; tests hand in a virtual one).
  static std::function<time::WallTime()> clock;
  // The application's lifecycle state; none when the toolkit is not running. The app is in
  // front when it is resumed or none.
  static std::function<std::optional<toolkit::ui::AppLifecycleState>()> lifecycle;

  // ---- the loaded records ----
  const std::vector<json::Json>& organizations() const { return _organizations; }
  const std::vector<json::Json>& invitations() const { return _invitations; }
  const std::vector<json::Json>& grants() const { return _grants; }
  // Only the items whose "data" is an object.
  const std::vector<json::Json>& notifications() const { return _notifications; }
  // The bundles by entry service id, replaced as a whole after each policy load.
  const std::map<std::string, CorporateBundle>& bundles() const { return _bundles; }

  // ---- the load's state ----
  // The last load succeeded.
  bool loaded() const { return _loaded; }
  // The backend has no company API (HTTP 404 or a reply that is no object).
  bool unsupported() const { return _unsupported; }
  // The company API answered since the last account change.
  bool available() const { return _available; }
  bool loading() const { return _loading; }
  // The text of the last load's failure, the account scope it started under and its number.
  const std::optional<std::string>& error() const { return _error; }
  const std::optional<NoticeOrigin>& errorOrigin() const { return _errorOrigin; }
  int errorLoad() const { return _errorLoad; }

  // ---- operations ----
  // Starts the 300 s refresh timer (unless running) and, signed in, a refresh as a task of
  // its own.
  void start();
  void stop();
  bool started() const { return _started; }
  // The load in flight, or a new one. Never fails: a failure is kept in the state.
  toolkit::async::Future<void> refresh();
  // Waits for the load in flight, then for a fresh one: after a change through the API.
  toolkit::async::Future<void> refreshAfterChange();
  // The app came back to the front: a state read long ago is refreshed in the background.
  void resumed();
  // The loaded company service ids; one refresh for those no grant names, once each until
  // the next account change.
  void corporateServicesSeen(const std::vector<std::string>& serviceIds);
  // Marks a reply read on the backend (its failure reaches the caller), then reloads.
  toolkit::async::Future<void> markReplyRead(const std::string& notificationId);

  // ---- answers ----
  // Organisations or grants are known.
  bool hasCompany() const { return !_organizations.empty() || !_grants.empty(); }
  // The accounts entry shows: the API is there and answered, or something is known.
  bool entryVisible() const {
    return !_unsupported && (_available || !_grants.empty() || !_organizations.empty() || !_invitations.empty());
  }
  // The notifications whose "data" "read" is not true (the inbox counts them).
  int unreadReplies() const;
  // From the first grant for that service id (its "vpn" "data" "service_id", as text).
  std::optional<std::string> organizationForService(const std::string& serviceId) const;
  std::optional<std::string> companyForService(const std::string& serviceId) const;
  std::optional<std::string> vpnNameForService(const std::string& serviceId) const;
  std::optional<SpeedLimitValue> speedLimitForService(const std::string& serviceId) const;
  // The first of "speed_limit", "effective", "vpn"."speed_limit" and
  // "vpn"."data"."effective_speed_limit" that is a speed limit.
  static std::optional<SpeedLimitValue> speedLimitOfGrant(const json::Json& grant);
  // The bundle of an entry service from its policy: the granted services its plan routes to.
  static std::optional<CorporateBundle> bundleFromPolicy(const std::string& serviceId, const json::Json* policy,
                                                         const std::set<std::string>& grantedIds);
  // "service_id" of a grant's "vpn" "data" as text; none when absent.
  static std::optional<std::string> grantServiceId(const json::Json& grant);
  const std::set<std::string>& seenCorporateServiceIds() const { return _seenCorporateServices; }

  // ---- compatibility names and test seams ----
  const std::map<std::string, CorporateBundle>& corporateBundles() const { return _bundles; }
  const std::vector<json::Json>& pendingInvitations() const { return _invitations; }
  const std::vector<json::Json>& companyNotifications() const { return _notifications; }
  // Set a list as a load would (notifications keep only items whose "data" is an object),
  // and notify: screens' tests.
  void setPendingInvitations(std::vector<json::Json> items);
  void setCompanyNotifications(std::vector<json::Json> items);
  void setOrganizations(std::vector<json::Json> items);
  void setGrants(std::vector<json::Json> items);
  void replaceCorporateBundles(std::map<std::string, CorporateBundle> bundles);
  // A fresh process's state: no data, not started, no timer, default clock and lifecycle.
  void reset();

 private:
  BusinessState();
  struct LoadOutcome;
  static toolkit::async::Task<> _load(BusinessState* self);
  static toolkit::async::Task<> _loadBundles(BusinessState* self, int accountRevision, std::vector<std::string> ids);
  static toolkit::async::Task<> _afterChange(BusinessState* self, toolkit::async::Future<void> inFlight);
  void _scheduleBundles(int accountRevision);
  void _backgroundRefresh();
  void _accountChanged();
  void _networkBack();
  void _tick();
  bool _inFront() const;
  bool _signedIn() const;
  void _emptyLists();

  std::vector<json::Json> _organizations;
  std::vector<json::Json> _invitations;
  std::vector<json::Json> _grants;
  std::vector<json::Json> _notifications;
  std::map<std::string, CorporateBundle> _bundles;
  std::optional<std::string> _bundleKey;
  std::optional<time::WallTime> _bundlesLoadedAt;
  bool _loaded = false;
  bool _unsupported = false;
  bool _available = false;
  int _unsupportedReportedRevision = -1;
  bool _loading = false;
  std::optional<std::string> _error;
  std::optional<NoticeOrigin> _errorOrigin;
  int _loadSerial = 0;
  int _errorLoad = 0;
  toolkit::async::Future<void> _inFlight;
  toolkit::async::Timer _timer;
  bool _started = false;
  std::optional<time::WallTime> _lastLoadedAt;
  std::set<std::string> _seenCorporateServices;
};

}  // namespace korvel::app
