#pragma once

// InviteTrigger: the payment path that led to the invite-a-friend offer, with its wire value
// for the events.
//
//   inviteTriggerWire(InviteTrigger::gateway) == "gateway"
//   inviteTriggerFromWire("balance") == InviteTrigger::balance

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

enum class InviteTrigger {
  // Web checkout through a payment gateway.
  gateway,
  applePay,
  // A store purchase.
  appStore,
  // Paid from the account balance.
  balance,
};

std::string inviteTriggerWire(InviteTrigger trigger);
// None for any other text.
std::optional<InviteTrigger> inviteTriggerFromWire(std::string_view wire);

}  // namespace korvel::app
