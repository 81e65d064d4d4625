/*
 * Translates payment paths to and from their event texts by searching one table in both
 * directions, so the order of its rows does not matter.
 */
#include "app/services/checkout/referral/invite_trigger.h"

#include <array>
#include <utility>

namespace korvel::app {

namespace {

// The size must equal the number of rows: a spare element would be zero-filled, pairing gateway
// with an empty text.
constexpr std::array<std::pair<InviteTrigger, std::string_view>, 4> kWire{{
    {InviteTrigger::gateway, "gateway"},
    {InviteTrigger::applePay, "apple_pay"},
    {InviteTrigger::appStore, "app_store"},
    {InviteTrigger::balance, "balance"},
}};

}  // namespace

std::string inviteTriggerWire(InviteTrigger trigger) {
  for (const auto& [value, wire] : kWire) {
    if (value == trigger) return std::string(wire);
  }
  // Reached only for a value that has no row in the table.
  return "gateway";
}

std::optional<InviteTrigger> inviteTriggerFromWire(std::string_view wire) {
  for (const auto& [value, text] : kWire) {
    if (text == wire) return value;
  }
  return std::nullopt;
}

}  // namespace korvel::app
