#pragma once

// EntrySwitch: the backend moving an exit from one paired entry to another, with the state of
// that move and the entry service it moves to; confirmed by the app once the user connected
// through the new entry.
//
//   std::optional<EntrySwitch> change = EntrySwitch::fromJson(body["switch"]);
//   if (change && change->awaitsConfirmation()) ...   // preparing, ready or awaiting confirm

#include <cstdint>
#include <optional>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

enum class EntrySwitchState { preparing, ready, awaitingConfirm, done, rolledBack, unknown };

// "preparing", "ready", "awaiting_confirm", "done", "rolled_back", "unknown".
std::string_view wireName(EntrySwitchState state);
// The value's text form trimmed and matched exactly (case counts); anything else is unknown.
EntrySwitchState entrySwitchStateOf(const json::Json* value);

struct EntrySwitch {
  // 0 when absent or unreadable.
  std::int64_t switchId = 0;
  EntrySwitchState state = EntrySwitchState::unknown;
  // The entry service the exit is switching to, when named.
  std::optional<std::int64_t> toEntryServiceId;

  // The switch still waits for the app's confirmation (preparing, ready or awaiting confirm).
  bool awaitsConfirmation() const;
  // None unless an object.
  static std::optional<EntrySwitch> fromJson(const json::Json& value);
  friend bool operator==(const EntrySwitch&, const EntrySwitch&) = default;
};

}  // namespace korvel::app
