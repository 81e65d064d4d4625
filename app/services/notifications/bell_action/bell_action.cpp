/*
 * Chooses what a notification opens by trying a fixed chain of rules and returning at the first
 * that holds. The rules themselves live in the target, offer and payload helpers; this code
 * decides their order and prepares their input. Moving a rule changes the result for items that
 * satisfy several.
 */
#include "app/services/notifications/bell_action/bell_action.h"

#include <algorithm>
#include <optional>

#include "app/services/notifications/bell_action/bell_payloads.h"
#include "app/services/notifications/opening/offers/notice_offer.h"
#include "app/services/notifications/targets/change_ip_target.h"
#include "app/services/notifications/targets/renewal_target.h"
#include "app/services/notifications/targets/text_targets.h"
#include "app/services/notifications/targets/vpn_target.h"
#include "lib/json/json.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

std::string toString(BellAction action) {
  switch (action) {
    case BellAction::openVpn: return "BellAction.openVpn";
    case BellAction::renewal: return "BellAction.renewal";
    case BellAction::offer: return "BellAction.offer";
    case BellAction::changeIp: return "BellAction.changeIp";
    case BellAction::agentConfirm: return "BellAction.agentConfirm";
    case BellAction::support: return "BellAction.support";
    case BellAction::checkout: return "BellAction.checkout";
    case BellAction::announcement: return "BellAction.announcement";
    case BellAction::text: return "BellAction.text";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so compilers can
  // warn when a new action is not handled.
  return "BellAction.text";
}

BellAction bellActionFor(std::string_view category, std::string_view key, std::string_view payload,
                         std::string_view serviceId) {
  // A view into the caller's payload; it is copied wherever a helper needs a string of its own.
  const std::string_view p = text::trim(payload);
  if (vpn_target::vpnOpenServiceId(p)) return BellAction::openVpn;
  // Only the payload is trimmed here; category and service id go in as they came.
  const json::Json data = {{"payload", std::string(p)}, {"category", std::string(category)},
                           {"service_id", std::string(serviceId)}};
  if (renewal_target::renewalTargetFromData(data)) return BellAction::renewal;
  // An empty service id is passed as no service. This rule looks at the key, so it wins over
  // payload rules below it, such as an announcement.
  if (noticeOfferFor(std::string(key), serviceId.empty() ? std::nullopt : std::optional(std::string(serviceId))))
    return BellAction::offer;
  if (change_ip_target::changeIpServiceId(p)) return BellAction::changeIp;
  if (bellIsAgentConfirm(p)) return BellAction::agentConfirm;
  if (text_targets::supportTicket(p)) return BellAction::support;
  if (text_targets::isCheckoutPayload(p)) return BellAction::checkout;
  // The key counts only without a payload: if no offer matched, " Payment_Failed " opens the
  // checkout with a blank payload, but with payload "x" it falls through to text.
  if (p.empty()) {
    const std::string k = text::trimmedAsciiLower(key);
    if (std::find(kBellCheckoutKeys.begin(), kBellCheckoutKeys.end(), k) != kBellCheckoutKeys.end())
      return BellAction::checkout;
  }
  if (bellAnnouncementSlug(p)) return BellAction::announcement;
  return BellAction::text;
}

}  // namespace korvel::app
