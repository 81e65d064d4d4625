#pragma once

// AutofixPhase: where one trouble-shooting visit stands, as the controller publishes it and
// the page draws it. The members keep their declared order; `name` is the member's name
// ("tunnelStuck"), used in app actions, notice reasons and close statuses.
//
//   if (autofixCheckingPhase(controller.phase())) showHint();
//   toString(AutofixPhase::noInternet) == "AutofixPhase.noInternet"

#include <string>
#include <string_view>

namespace korvel::app {

enum class AutofixPhase {
  idle,
  preparing,
  noInternet,
  starting,
  checking,
  ready,
  noSolution,
  failed,
  applying,
  reconnecting,
  done,
  notHelped,
  unconfirmed,
  checkout,
  tunnelStuck,
  forceStopping,
};

std::string_view name(AutofixPhase phase);
// "AutofixPhase.<name>".
std::string toString(AutofixPhase phase);
// idle, preparing, starting and checking: the check has not finished.
bool autofixCheckingPhase(AutofixPhase phase);
// noInternet, tunnelStuck and forceStopping: the device or the tunnel needs help first.
bool autofixTroublePhase(AutofixPhase phase);

}  // namespace korvel::app
