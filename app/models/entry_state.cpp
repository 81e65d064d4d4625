/*
 * Translates the backend's texts for an entry's state into the enum and back through one ordered
 * table. Since several texts may share a state, a round trip normalises: "paid_shared" reads as
 * active, which is written as "active".
 */
#include "app/models/entry_state.h"

#include <array>

#include "lib/json/value_text.h"
#include "lib/text/trim.h"

namespace korvel::app {
namespace {

// The wire views point at string literals, so a text handed out by wireName stays valid for the
// whole run.
struct StateText {
  EntryState state;
  std::string_view wire;
};

// A state's first text is its own name on the wire; later ones are older or finer names.
constexpr std::array<StateText, 18> kStates{{
    {EntryState::preparing, "preparing"},
    {EntryState::provisioning, "provisioning"},
    {EntryState::trialPending, "trial_pending"},
    {EntryState::awaitingPayment, "awaiting_payment"},
    {EntryState::awaitingPayment, "payment_pending"},
    {EntryState::trial, "trial"},
    {EntryState::trial, "trial_active"},
    {EntryState::freeSwitching, "free_switching"},
    {EntryState::grace, "grace"},
    {EntryState::freeEntry, "free_entry"},
    {EntryState::directFallback, "direct_fallback"},
    {EntryState::active, "active"},
    {EntryState::active, "paid_personal"},
    {EntryState::active, "paid_shared"},
    {EntryState::active, "legacy_free"},
    {EntryState::stopped, "stopped"},
    {EntryState::canceled, "canceled"},
    {EntryState::canceled, "released"},
}};

}  // namespace

std::string_view wireName(EntryState state) {
  for (const StateText& s : kStates) {
    // The first matching row wins, so row order matters: with "payment_pending" moved above
    // "awaiting_payment", this would return the older text.
    if (s.state == state) return s.wire;
  }
  return "unknown";
}

EntryState entryStateOf(std::string_view wire) {
  const std::string_view text = text::trim(wire);
  for (const StateText& s : kStates) {
    // No wire text occurs twice in the table, so row order has no effect in this direction.
    if (s.wire == text) return s.state;
  }
  return EntryState::unknown;
}

EntryState entryStateOf(const json::Json* value) {
  return value == nullptr || value->is_null() ? EntryState::unknown : entryStateOf(json::valueText(*value));
}

}  // namespace korvel::app
