#pragma once

// What the check-list says: step titles, the labels of probes and reach chips, the local
// check rows (the tunnel and the direct line, measured by the app itself before it asks the
// backend), and how several step states fold into one for the summary.
//
//   stepTitle(AutofixStepKey::russia, state->step(AutofixStepKey::russia), texts)   // "autofix_step_reach" ...
//   localSteps(facts, /*preparing=*/false, /*settling=*/state.nodeSettling, texts)   // tunnel row, direct row
//   autofixReachChips(step, "Germany · Frankfurt", texts)                              // [{"Germany · Frankfurt",
//   true}] worst({AutofixStepState::ok, AutofixStepState::warn}) == AutofixStepState::warn

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/autofix/network/autofix_network_facts.h"
#include "app/models/autofix/autofix_probe.h"
#include "app/models/autofix/autofix_state.h"
#include "app/models/autofix/autofix_step.h"
#include "app/models/autofix/autofix_step_key.h"
#include "app/models/autofix/autofix_step_state.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// One chip of where the check reached from the node: a place's label and whether it passed.
struct AutofixReachChip {
  std::string label;
  bool ok = false;

  friend bool operator==(const AutofixReachChip&, const AutofixReachChip&) = default;
};

// The chips of a step's city probes: none without cities; one chip for the whole step,
// labelled with the trimmed location label ("VPN" when empty) and passed only when every
// city passed, unless the cities are Russian; then one chip per city, in the server's order.
std::vector<AutofixReachChip> autofixReachChips(const AutofixStep& step, std::string_view locationLabel,
                                                const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app

namespace korvel::app::autofix_page {

// One row the app measured itself: "tunnel" or "direct", its translated title and state.
struct LocalCheckRow {
  std::string name;
  std::string title;
  AutofixStepState state;

  friend bool operator==(const LocalCheckRow&, const LocalCheckRow&) = default;
};

// "autofix_step_node", ...; the russia step is "autofix_step_russia" only when it probed
// Russian cities, else "autofix_step_reach".
std::string stepTitle(AutofixStepKey key, const std::optional<AutofixStep>& step,
                      const toolkit::l10n::Localizations& texts);

// Any city probe of the step is one of the Russian cities the backend probes from.
bool russianCities(const std::optional<AutofixStep>& step);
bool russianCities(const AutofixStep& step);

// The local rows: without facts, a running direct row while preparing (else none); with
// facts, the tunnel row when the tunnel was up at the start (a failure shown as a warning
// while the node settles), then the direct row.
std::vector<LocalCheckRow> localSteps(const std::optional<AutofixNetworkFacts>& facts, bool preparing, bool settling,
                                      const toolkit::l10n::Localizations& texts);

// A probe's label: a known city's translated name, a known site's brand, a protocol's
// display name, or the name with "_" as blanks and its first letter capitalised.
std::string probeLabel(const AutofixProbe& probe, bool asCity, bool asSite, const toolkit::l10n::Localizations& texts);

// The step keys the check-list shows for a state, in order: all five, except russia when
// its step exists, has no cities and was skipped.
std::vector<AutofixStepKey> listedStepKeys(const std::optional<AutofixState>& state);

// fail before warn before running; skipped only when all are skipped (and for no states);
// else ok.
AutofixStepState worst(const std::vector<AutofixStepState>& states);

// The state of the local row `name` for the facts (not preparing), or none.
std::optional<AutofixStepState> summaryLocal(const std::optional<AutofixNetworkFacts>& facts, std::string_view name,
                                             bool settling = false);

}  // namespace korvel::app::autofix_page
