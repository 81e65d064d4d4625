#pragma once

// EntryState: where the entry an exit has now stands (being prepared, on trial, paid and
// active, in its grace time, stopped, ...), read from the backend's wire texts, several of
// which may name one state ("paid_personal" and "legacy_free" are both active).
//
//   entryStateOf(json::presentMember(current, "state")) == EntryState::trial   // "trial_active"
//   wireName(EntryState::awaitingPayment) == "awaiting_payment"

#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

enum class EntryState {
  preparing,
  provisioning,
  trialPending,
  awaitingPayment,
  trial,
  freeSwitching,
  grace,
  freeEntry,
  directFallback,
  active,
  stopped,
  canceled,
  unknown,
};

// The state's first wire text ("awaiting_payment", "active", "canceled", ...); "unknown".
std::string_view wireName(EntryState state);
// The wire text trimmed and matched exactly (case counts); anything else is unknown.
EntryState entryStateOf(std::string_view wire);
// The value in text form (a number in decimal; none or null as the empty text), as above.
EntryState entryStateOf(const json::Json* value);

}  // namespace korvel::app
