#pragma once

// The named arguments of a protocol switch on the home page, and what one switch or tunnel
// move captures when it begins. A caller that is itself an owned operation (the assistant,
// the automatic fix) passes its own tests and receivers, so that the counters the switch
// moves stay its own too.
//
//   HomeSwitchArgs args{.customerChoice = false, .isCurrent = mine};
//   co_await page._switchProtocol(VPNProtocolType::korvelDraxo, args);

#include <functional>
#include <optional>
#include <string>

#include "app/pages/home/model/home_error_origin.h"
#include "app/pages/home/model/home_identity.h"
#include "app/pages/home/model/home_operation_args.h"
#include "app/services/connection/switch_hold.h"
#include "app/services/protocols/vpn_protocol_type.h"

namespace korvel::app {

struct HomeSwitchArgs {
  // Who asked ("user", "auto", "autofix", ...); none: "user" for a customer's choice, else "auto".
  std::optional<std::string> by;
  // The stop of the running tunnel; none: the controller's stop of it, taken at the start.
  CapturedStop capturedStop;
  // The user chose: the protocol is remembered as the preferred one.
  bool customerChoice = true;
  CurrencyTest isCurrent;
  CurrencyTest ownerCurrent;
  AdoptHook onOwnIntent;
  AdoptHook onOwnOperation;
  std::function<void(VPNProtocolType)> onOwnProtocol;
  AdoptHook onOwnSwitch;
  PendingAttemptHook onPendingAttempt;
};

// One switch or move from its start to its end. The expected values move only through the
// operation's own adoptions (adoptOperation, adoptIntent below).
struct HomeSwitchRun {
  HomeErrorOrigin origin;
  std::optional<std::string> serviceId;
  int switchNumber = 0;
  VPNProtocolType protocol = VPNProtocolType::korvelDraxo;
  int operation = 0;
  int intent = 0;
  std::optional<SwitchHold> hold;
  AdoptHook onOwnIntent;
  AdoptHook onOwnOperation;

  // An operation id exactly one above the expected one becomes the expected one.
  bool adoptOperation(int id) {
    if (!adoptsOperation(operation, id)) return false;
    operation = id;
    if (onOwnOperation) onOwnOperation(id);
    return true;
  }
  // A stop revision equal to the expected one or one above becomes the expected one.
  bool adoptIntent(int revision) {
    if (!adoptsRevision(intent, revision)) return false;
    intent = revision;
    if (onOwnIntent) onOwnIntent(revision);
    return true;
  }
};

}  // namespace korvel::app
