#pragma once

// The trouble-shooter page's decisions that need no widget: which body a phase shows, how
// far the progress bar stands, the texts of a failed check, the label of the apply button,
// how a body is reported as a shown notice, and which other fixes sit beside the one in view.
//
//   bodyKey(AutofixPhase::reconnecting) == "solution"
//   progress(AutofixPhase::checking, state) == 0.7          // three steps done, one running
//   tooOftenMinutes(61) == 2                                // none: 10
//   failureText(texts, "autofix_too_often", 120, facts)     // "... in 2 minutes"
//   applyLabelKey(solution) == "autofix_apply_draxo"
//   otherOptions(controller, /*choice=*/0).recommended      // {2, solution}

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/autofix/controller/autofix_controller.h"
#include "app/features/autofix/controller/autofix_phase.h"
#include "app/features/autofix/network/autofix_network_facts.h"
#include "app/models/autofix/autofix_solution.h"
#include "app/models/autofix/autofix_state.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app::autofix_page {

// The number of the backend's steps (node, russia, internet, devices, solution).
inline constexpr int kBackendSteps = 5;
inline constexpr double kLeastProgress = 0.04;
// The wait asked for when the backend refused a check as too frequent without saying how long.
inline constexpr int kTooOftenDefaultSeconds = 600;

// "checking", "solution", "done", "none", "failed", "no_internet", "stuck", "stuck_stopping".
std::string_view bodyKey(AutofixPhase phase);

// 1 after the check; while it runs, (finished steps + a half for a running one) of the five
// backend steps, at least 0.04.
double progress(AutofixPhase phase, const std::optional<AutofixState>& state);

// The minutes to wait before the next check: the seconds rounded up, 1 to 60.
int tooOftenMinutes(std::optional<int> retryAfterSeconds);

// The text of a failed check for the controller's failure code.
std::string failureText(const toolkit::l10n::Localizations& texts, const std::optional<std::string>& error,
                        std::optional<int> errorDetails, const std::optional<AutofixNetworkFacts>& facts);

// The label key of the button that applies the solution.
const char* applyLabelKey(const AutofixSolution& solution);

// The solution in view needs the user's own action: a device fix, or a connection to verify.
bool actionNeeded(const std::optional<AutofixSolution>& solution);

// The notice a body is reported as: "autofix_" and the phase's member name, and its severity.
std::string noticeReason(AutofixPhase phase);
const char* noticeSeverity(AutofixPhase phase);

// The check probed from Russia: its russia step probed one of the Russian cities.
bool probedFromRussia(const std::optional<AutofixState>& state);

// An option number with its solution.
struct NumberedOption {
  int number = 0;
  AutofixSolution solution;
};

// The options beside the chosen one, in number order: the first recommended one, and the
// rest without it.
struct OtherOptions {
  std::optional<NumberedOption> recommended;
  std::vector<NumberedOption> rest;
};
OtherOptions otherOptions(const AutofixController& controller, int choice);

}  // namespace korvel::app::autofix_page
