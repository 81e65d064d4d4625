/*
 * Sorts services into groups by where they come from. vpnGroupKindOf settles the kind, the key
 * functions turn it into text, and groupServicesForList collects the services under that text and
 * puts the groups in order. The organisation lookup falls back on the shared BusinessState, so a
 * service can change its group when the grants change, and grants must be in place before
 * grouping.
 */
#include "app/widgets/home/sheet/vpn_list_groups.h"

#include <algorithm>
#include <map>

#include "app/services/business/business_state.h"
#include "app/widgets/home/sheet/vpn_sheet_icons.h"

namespace korvel::app {

const VpnKindLook& vpnKindLook(VpnGroupKind kind) {
  static const VpnKindLook kPersonal{VpnSheetIcons::person, toolkit::ui::Color(0xFF8FB1FF)};
  static const VpnKindLook kShared{VpnSheetIcons::groups, toolkit::ui::Color(0xFF7FD8C8)};
  static const VpnKindLook kCorporate{VpnSheetIcons::business, toolkit::ui::Color(0xFFE9C46A)};
  static const VpnKindLook kGuest{VpnSheetIcons::people, toolkit::ui::Color(0xFFD3BFFF)};
  static const VpnKindLook kFree{VpnSheetIcons::globe, toolkit::ui::Color(0xFF78D6A2)};
  switch (kind) {
    case VpnGroupKind::personal:
      return kPersonal;
    case VpnGroupKind::shared:
      return kShared;
    case VpnGroupKind::corporate:
      return kCorporate;
    case VpnGroupKind::guest:
      return kGuest;
    case VpnGroupKind::free:
      return kFree;
  }
  return kPersonal;
}

std::string VpnListGroup::widgetKey() const {
  std::string rest = key;
  const std::size_t at = rest.find("company:");
  // 8 is the length of "company:", so "company:org-1" gives "vpn-subscription-org-1", while
  // "personal" is kept whole.
  if (at != std::string::npos) rest.erase(at, 8);
  return "vpn-subscription-" + rest;
}

std::optional<std::string> vpnOrganizationOf(const ActiveService& service) {
  if (service.corporateOrganizationId()) return service.corporateOrganizationId();
  return BusinessState::instance().organizationForService(service.id());
}

// The first match wins: a guest service with an organisation is corporate, and a guest service on
// the free tier is guest. Moving a check would change the group of such services.
VpnGroupKind vpnGroupKindOf(const ActiveService& service) {
  if (vpnOrganizationOf(service)) return VpnGroupKind::corporate;
  if (service.isGuest()) return VpnGroupKind::guest;
  if (service.isFree() || service.vpnTier() == "free") return VpnGroupKind::free;
  if (service.vpnTier() == "shared") return VpnGroupKind::shared;
  return VpnGroupKind::personal;
}

std::string vpnGroupSourceKey(const ActiveService& service) {
  switch (vpnGroupKindOf(service)) {
    case VpnGroupKind::personal:
      return "personal";
    case VpnGroupKind::shared:
      return "shared";
    case VpnGroupKind::corporate:
      return "company:" + vpnOrganizationOf(service).value_or("");
    case VpnGroupKind::guest:
      return "friends";
    case VpnGroupKind::free:
      return "free";
  }
  return "personal";
}

std::string vpnListGroupKey(const ActiveService& service) {
  if (vpnGroupKindOf(service) == VpnGroupKind::guest) return "friend:" + service.sharedBy().value_or("unknown");
  return vpnGroupSourceKey(service);
}

std::vector<VpnListGroup> groupServicesForList(const ActiveServiceList& services) {
  std::vector<VpnListGroup> groups;
  std::map<std::string, std::size_t> byKey;
  for (const ActiveServicePtr& service : services) {
    if (!service) continue;
    const std::string key = vpnListGroupKey(*service);
    // The map holds positions, not pointers, because push_back may move the groups in memory. A
    // new key gets groups.size(), the index its group takes on the next line.
    auto [it, fresh] = byKey.try_emplace(key, groups.size());
    if (fresh) groups.push_back({.kind = vpnGroupKindOf(*service), .key = key});
    groups[it->second].services.push_back(service);
  }
  // First-seen position breaks ties, so the order does not rest on the sort being stable.
  std::vector<std::size_t> order(groups.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (groups[a].kind != groups[b].kind) return groups[a].kind < groups[b].kind;
    return a < b;
  });
  std::vector<VpnListGroup> sorted;
  sorted.reserve(groups.size());
  // Each index occurs once in order, so no group is read again after it has been moved from.
  for (std::size_t i : order) sorted.push_back(std::move(groups[i]));
  return sorted;
}

}  // namespace korvel::app
