/*
 * Reads the record of a switch between paired entries and tells whether it still waits for
 * confirmation. State texts pass through one table in both directions, and a text outside it
 * becomes unknown, which counts as not waiting. An object with unreadable members still gives a
 * switch, filled with defaults.
 */
#include "app/models/entry_switch.h"

#include <array>
#include <utility>

#include "lib/json/lenient_members.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// An integer, or the text of a decimal one.
std::optional<std::int64_t> wholeOf(const json::Json& object, std::string_view key) {
  return json::lenientInteger(object, key, json::RealNumbers::refused);
}

// The enum has six members but the table five rows: unknown is what both lookups return when no
// row matches.
constexpr std::array<std::pair<EntrySwitchState, std::string_view>, 5> kStates{{
    {EntrySwitchState::preparing, "preparing"},
    {EntrySwitchState::ready, "ready"},
    {EntrySwitchState::awaitingConfirm, "awaiting_confirm"},
    {EntrySwitchState::done, "done"},
    {EntrySwitchState::rolledBack, "rolled_back"},
}};

}  // namespace

std::string_view wireName(EntrySwitchState state) {
  for (const auto& [member, wire] : kStates) {
    if (member == state) return wire;
  }
  return "unknown";
}

EntrySwitchState entrySwitchStateOf(const json::Json* value) {
  if (value == nullptr || value->is_null()) return EntrySwitchState::unknown;
  // Kept in a variable because the trimmed view below points into it.
  const std::string whole = json::valueText(*value);
  const std::string_view text = text::trim(whole);
  for (const auto& [member, wire] : kStates) {
    if (wire == text) return member;
  }
  return EntrySwitchState::unknown;
}

bool EntrySwitch::awaitsConfirmation() const {
  // The waiting states are listed one by one, so a state added to the enum counts as not waiting
  // until it is named here.
  return state == EntrySwitchState::preparing || state == EntrySwitchState::ready ||
         state == EntrySwitchState::awaitingConfirm;
}

std::optional<EntrySwitch> EntrySwitch::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  // A missing switch id becomes 0, while a missing target stays none and so cannot be mistaken for
  // an id.
  return EntrySwitch{.switchId = wholeOf(value, "switch_id").value_or(0),
                     .state = entrySwitchStateOf(json::presentMember(value, "state")),
                     .toEntryServiceId = wholeOf(value, "to_entry_service_id")};
}

}  // namespace korvel::app
