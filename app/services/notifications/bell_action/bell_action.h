#pragma once

// bellActionFor: what opening a server notification from the inbox (the bell) does, decided
// from its category, key, payload and service id. The payload is trimmed; the first rule
// that holds decides, in the order of the enumeration:
//   openVpn       the payload is a "vpn:" target
//   renewal       a renewal target comes from {"payload", "category", "service_id"}
//   offer         the key (with the service) has a notice offer
//   changeIp      the payload is a "change_ip:" target
//   agentConfirm  the payload confirms an assistant proposal (bell_payloads.h)
//   support       the payload names a support ticket
//   checkout      the payload is "catalog", "checkout" or "checkout:" + anything, or it is
//                 empty and the key (trimmed, lower case) is one of the checkout keys below
//   announcement  the payload names an announcement by its slug
//   text          anything else: the item's text
//
//   bellActionFor("", "renewal_due_today", "announcement:x", "7") == BellAction::offer

#include <array>
#include <string>
#include <string_view>

namespace korvel::app {

enum class BellAction { openVpn, renewal, offer, changeIp, agentConfirm, support, checkout, announcement, text };

// "BellAction." followed by the name ("BellAction.changeIp").
std::string toString(BellAction action);

// Keys whose notifications, without a payload, open the checkout.
inline constexpr std::array<std::string_view, 6> kBellCheckoutKeys = {
    "order_nudge",      "order_unpaid_day2", "payment_failed", "payfail_winback",
    "first_hour_store", "conversion_payment_alternative"};

BellAction bellActionFor(std::string_view category, std::string_view key, std::string_view payload,
                         std::string_view serviceId);

}  // namespace korvel::app
