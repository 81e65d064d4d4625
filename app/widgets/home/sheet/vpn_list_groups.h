#pragma once

// The source groups of the services list: the account's own services, shared-tier
// services, company services (one group per organisation), services other people share with
// the user (one group per sharing person) and free services, in that order.
//
//   for (const VpnListGroup& group : groupServicesForList(services)) ...
//   vpnGroupSourceKey(*service);   // "personal", "shared", "company:org-1", "friends", "free"

#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app {

// Declared in display order.
enum class VpnGroupKind { personal, shared, corporate, guest, free };

// The icon and colour of a kind, shared by the group headers and the tier badges.
struct VpnKindLook {
  toolkit::ui::IconData icon;
  toolkit::ui::Color color;
};
const VpnKindLook& vpnKindLook(VpnGroupKind kind);

struct VpnListGroup {
  VpnGroupKind kind = VpnGroupKind::personal;
  std::string key;
  ActiveServiceList services;

  // "vpn-subscription-" and the key with its first "company:" removed.
  std::string widgetKey() const;
};

// The service's organisation id: its own, else the one the business state grants it for.
std::optional<std::string> vpnOrganizationOf(const ActiveService& service);
VpnGroupKind vpnGroupKindOf(const ActiveService& service);
// The source of the business home's filter: "personal", "shared", "company:" and the
// organisation id, "friends", "free".
std::string vpnGroupSourceKey(const ActiveService& service);
// The key of the service's group in the list: the source key, except for services shared with
// the user: "friend:" and the sharing person ("unknown" when not named).
std::string vpnListGroupKey(const ActiveService& service);

// The groups in display order; groups of the same kind in the order they first appear, each
// group's services in the order they came in.
std::vector<VpnListGroup> groupServicesForList(const ActiveServiceList& services);

}  // namespace korvel::app
