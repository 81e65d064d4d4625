/*
 * Turns an AutofixPhase into text and sorts phases into groups, the text coming from a table
 * indexed by the enumerator's value.
 */
#include "app/features/autofix/controller/autofix_phase.h"

#include <array>
#include <cstddef>

namespace korvel::app {
namespace {

// Must follow the declared order of AutofixPhase: tunnelStuck has the value 14 and reads the entry
// at index 14. A new phase needs its name at the same position here.
constexpr std::array<std::string_view, 16> kNames{
    "idle",      "preparing",    "noInternet", "starting",  "checking",    "ready",       "noSolution", "failed",
    "applying",  "reconnecting", "done",       "notHelped", "unconfirmed", "checkout",    "tunnelStuck",
    "forceStopping",
};

}  // namespace

std::string_view name(AutofixPhase phase) { return kNames[static_cast<std::size_t>(phase)]; }

std::string toString(AutofixPhase phase) { return "AutofixPhase." + std::string(name(phase)); }

bool autofixCheckingPhase(AutofixPhase phase) {
  return phase == AutofixPhase::idle || phase == AutofixPhase::preparing || phase == AutofixPhase::starting ||
         phase == AutofixPhase::checking;
}

bool autofixTroublePhase(AutofixPhase phase) {
  return phase == AutofixPhase::noInternet || phase == AutofixPhase::tunnelStuck ||
         phase == AutofixPhase::forceStopping;
}

}  // namespace korvel::app
