/*
 * Turns the controller's phase, state and failure code into the plain values the page shows: keys,
 * texts, a progress fraction and the options beside the chosen one. The functions keep no state
 * and change nothing in their arguments, so they can be called at every build and in any order.
 * Missing input is an ordinary case here: an absent state, step, error or solution leads to a
 * default result. Most of them hand back translation keys or codes, while failureText() returns
 * text that is already translated.
 */
#include "app/features/autofix/page/autofix_page_rules.h"

#include <algorithm>
#include <array>

#include "app/models/autofix/autofix_step_key.h"
#include "app/models/autofix/autofix_step_state.h"

namespace korvel::app::autofix_page {

// The switch has no default on purpose of use: each phase is named, so a compiler that warns about
// unhandled enum values can point here when a phase is added.
std::string_view bodyKey(AutofixPhase phase) {
  switch (phase) {
    case AutofixPhase::idle:
    case AutofixPhase::preparing:
    case AutofixPhase::starting:
    case AutofixPhase::checking:
      return "checking";
    case AutofixPhase::ready:
    case AutofixPhase::applying:
    case AutofixPhase::reconnecting:
    case AutofixPhase::unconfirmed:
    case AutofixPhase::notHelped:
    case AutofixPhase::checkout:
      return "solution";
    case AutofixPhase::done:
      return "done";
    case AutofixPhase::noSolution:
      return "none";
    case AutofixPhase::failed:
      return "failed";
    case AutofixPhase::noInternet:
      return "no_internet";
    case AutofixPhase::tunnelStuck:
      return "stuck";
    case AutofixPhase::forceStopping:
      return "stuck_stopping";
  }
  // Reached for a value that none of the cases names.
  return "checking";
}

double progress(AutofixPhase phase, const std::optional<AutofixState>& state) {
  // Any phase outside the check fills the bar, also one that ended in a failure.
  if (!autofixCheckingPhase(phase)) return 1;
  if (!state || state->steps.empty()) return kLeastProgress;
  int finished = 0;
  bool running = false;
  // A step counts as finished whatever its verdict, so a failed or skipped one moves the bar as
  // far as a good one. Running is a flag, not a count: two running steps still add a single half.
  for (const AutofixStep& step : state->steps) {
    const AutofixStepState s = step.state;
    if (s == AutofixStepState::ok || s == AutofixStepState::warn || s == AutofixStepState::fail ||
        s == AutofixStepState::skipped) {
      ++finished;
    }
    if (s == AutofixStepState::running) running = true;
  }
  // The half makes the sum a double, so the division by the integer five does not truncate: two
  // finished and one running give 2.5 / 5 = 0.5. The clamp keeps the bar visible at the start and
  // holds it at 1 if more than five steps are reported.
  const double value = (finished + (running ? 0.5 : 0.0)) / kBackendSteps;
  return std::clamp(value, kLeastProgress, 1.0);
}

int tooOftenMinutes(std::optional<int> retryAfterSeconds) {
  // Widened to long long so that adding 59 cannot overflow for a very large int.
  const long long seconds = retryAfterSeconds.value_or(kTooOftenDefaultSeconds);
  // Adding 59 before the division rounds up: 120 gives 179 / 60 = 2, and 121 gives 180 / 60 = 3.
  // Zero or a negative wait becomes 1 minute, and 7200 seconds become 60 instead of 120.
  return static_cast<int>(std::clamp((seconds + 59) / 60, 1LL, 60LL));
}

std::string failureText(const toolkit::l10n::Localizations& texts, const std::optional<std::string>& error,
                        std::optional<int> errorDetails, const std::optional<AutofixNetworkFacts>& facts) {
  // A missing or unknown code matches none of the lines below and ends at the general text, which
  // differs by whether the facts have direct set.
  const std::string code = error.value_or("");
  if (code == "autofix_stale") return texts.tr("autofix_stale_text");
  if (code == "autofix_target_gone") return texts.tr("autofix_target_gone_text");
  if (code == "autofix_unavailable") return texts.tr("autofix_unavailable_text");
  if (code == "autofix_too_often") {
    return texts.tr("autofix_too_often_text", {{"minutes", std::to_string(tooOftenMinutes(errorDetails))}});
  }
  if (code == "api_unreachable") return texts.tr("autofix_api_unreachable_text");
  if (code == "network_check_failed") return texts.tr("autofix_network_check_failed_text");
  return texts.tr(facts && facts->direct ? "autofix_failed_text_direct" : "autofix_failed_text");
}

const char* applyLabelKey(const AutofixSolution& solution) {
  switch (solution.kind) {
    case AutofixKind::protocol:
      // The reason is tested before the protocol, so a connection to verify gets the verify label
      // even when its protocol is korvel-draxo.
      if (solution.reason == AutofixReason::verifyConnection) return "autofix_verify_button";
      if (solution.protocol == "korvel-draxo") return "autofix_apply_draxo";
      return "autofix_apply_protocol";
    case AutofixKind::splitBuy:
      return "autofix_apply_buy";
    default:
      return "autofix_apply";
  }
}

bool actionNeeded(const std::optional<AutofixSolution>& solution) {
  return solution && (solution->reason == AutofixReason::verifyConnection || solution->kind == AutofixKind::device);
}

std::string noticeReason(AutofixPhase phase) { return "autofix_" + std::string(name(phase)); }

const char* noticeSeverity(AutofixPhase phase) {
  switch (phase) {
    case AutofixPhase::failed:
    case AutofixPhase::notHelped:
      return "error";
    case AutofixPhase::noInternet:
    case AutofixPhase::tunnelStuck:
    case AutofixPhase::noSolution:
    case AutofixPhase::unconfirmed:
      return "warning";
    default:
      return "info";
  }
}

bool probedFromRussia(const std::optional<AutofixState>& state) {
  if (!state) return false;
  const std::optional<AutofixStep> russia = state->step(AutofixStepKey::russia);
  if (!russia) return false;
  static constexpr std::array<std::string_view, 5> kCities = {"moscow", "spb", "kazan", "novosibirsk", "ekaterinburg"};
  // One matching city is enough. Names are compared exactly, so a different spelling or letter
  // case does not match.
  for (const AutofixProbe& probe : russia->cities) {
    if (std::find(kCities.begin(), kCities.end(), probe.name) != kCities.end()) return true;
  }
  return false;
}

OtherOptions otherOptions(const AutofixController& controller, int choice) {
  OtherOptions options;
  const std::optional<AutofixState>& state = controller.state();
  if (!state) return options;
  // Option numbers run from 0 to the number of alternatives inclusive. With two alternatives the
  // loop tries 0, 1 and 2, and the one in view is left out.
  const int last = static_cast<int>(state->alternatives.size());
  for (int number = 0; number <= last; ++number) {
    if (number == choice) continue;
    std::optional<AutofixSolution> solution = controller.option(number);
    if (!solution) continue;
    // Only the first recommended option gets the separate place. With choice 0 and both 1 and 2
    // recommended, 1 goes there and 2 joins the rest, so no option is lost or listed twice.
    if (!options.recommended && solution->recommended) {
      options.recommended = NumberedOption{number, std::move(*solution)};
      continue;
    }
    options.rest.push_back(NumberedOption{number, std::move(*solution)});
  }
  return options;
}

}  // namespace korvel::app::autofix_page
