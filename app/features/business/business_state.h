#pragma once

// BusinessState: the account's company side as the app knows it (one per process). So far it
// keeps the company services the account was seen with; organisations, invitations and
// grants come with the company API's loading, and until they are loaded nothing is refreshed.
//
//   BusinessState::instance().corporateServicesSeen({"svc-1004"});   // after each services fetch
//
// Runs on the app's event loop; no locks.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/models/speed_limit.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// The company bundle of an entry service: the other granted services the company's policy
// routes traffic to from that entry, in policy order, without the entry and without repeats.
struct CorporateBundle {
  std::string entryServiceId;
  // Empty when the policy names none.
  std::string name;
  std::vector<std::string> memberServiceIds;
};

class BusinessState : public toolkit::async::ChangeNotifier {
 public:
  static BusinessState& instance();

  // Notes the company service ids not seen before; a refresh follows once the company state
  // is loaded, which it never is yet.
  void corporateServicesSeen(const std::vector<std::string>& serviceIds);
  // Completes when organisations, invitations, grants and notifications are loaded: at once,
  // as there is nothing to load yet.
  toolkit::async::Future<void> refresh() { return toolkit::async::makeReadyFuture(); }

  bool loaded() const { return false; }
  // The organisation id and company name of the VPN grant of that service id; none while no
  // grant is loaded.
  std::optional<std::string> organizationForService(const std::string& /*serviceId*/) const { return std::nullopt; }
  std::optional<std::string> companyForService(const std::string& /*serviceId*/) const { return std::nullopt; }
  // The speed limit of the first company grant for that service id; none while no grant is
  // loaded.
  std::optional<SpeedLimitValue> speedLimitForService(const std::string& /*serviceId*/) const { return std::nullopt; }
  // The bundles by entry service id, replaced as a whole after each policy load; none loaded yet.
  const std::map<std::string, CorporateBundle>& corporateBundles() const { return _bundles; }
  // Takes the bundles of a policy load, as a whole, and announces the change.
  void replaceCorporateBundles(std::map<std::string, CorporateBundle> bundles) {
    _bundles = std::move(bundles);
    notifyListeners();
  }
  // The pending company invitations (the "items" of "/me/invitations", each with "data" and
  // its "company_name"); none until the company API loads them. Setting them notifies.
  const std::vector<json::Json>& pendingInvitations() const { return _invitations; }
  // Whether the accounts entry shows (the settings page's account card): organisations,
  // invitations, grants or a pending flag are known; only invitations are loaded so far.
  bool entryVisible() const { return !_invitations.empty(); }
  void setPendingInvitations(std::vector<json::Json> items) {
    _invitations = std::move(items);
    notifyListeners();
  }
  // The company notifications (replies to the account's company requests, each with its
  // "id" and its "data" object); none until the company API loads them. Setting them keeps
  // only the items whose "data" is an object, and notifies.
  const std::vector<json::Json>& companyNotifications() const { return _notifications; }
  void setCompanyNotifications(std::vector<json::Json> items) {
    std::erase_if(items, [](const json::Json& n) { return !n.is_object() || !n.contains("data") || !n["data"].is_object(); });
    _notifications = std::move(items);
    notifyListeners();
  }
  // The company notifications whose "data" "read" is not true (the inbox counts them).
  int unreadReplies() const {
    int unread = 0;
    for (const json::Json& n : _notifications) {
      const json::Json* data = n.is_object() && n.contains("data") ? &n["data"] : nullptr;
      const bool read = data != nullptr && data->is_object() && data->contains("read") && (*data)["read"].is_boolean() &&
                        (*data)["read"].get<bool>();
      if (!read) ++unread;
    }
    return unread;
  }
  // The app came back to the foreground: a state read long ago is refreshed in the
  // background; there is nothing loaded to refresh yet.
  void resumed() {}
  const std::set<std::string>& seenCorporateServiceIds() const { return _seen; }
  // A fresh process's state (tests).
  void reset() {
    _seen.clear();
    _bundles.clear();
    _invitations.clear();
    _notifications.clear();
  }

 private:
  BusinessState() = default;
  std::set<std::string> _seen;
  std::map<std::string, CorporateBundle> _bundles;
  std::vector<json::Json> _invitations;
  std::vector<json::Json> _notifications;
};

}  // namespace korvel::app
