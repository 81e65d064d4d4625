#pragma once

// HomeConnectRecord: what one connect from the home screen keeps for its whole life, shared
// by the connect itself, the cancel actions it hands its caller and the observation that runs
// when the controller's call completes. Everything is read and written on the app's event
// loop.

#include <optional>
#include <utility>

#include "app/pages/home/model/connect_state.h"
#include "app/pages/home/model/home_error_origin.h"
#include "app/pages/home/model/home_identity.h"
#include "app/pages/home/model/home_operation_args.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct HomeConnectRecord {
  HomeConnectRecord(HomeConnectArgs args, HomeIdentity identity, HomeErrorOrigin origin)
      : args(std::move(args)), identity(std::move(identity)), origin(std::move(origin)) {}

  HomeConnectArgs args;
  // The account, session and selection at capture, and the switch sequence number.
  HomeIdentity identity;
  int switchSeq = 0;
  HomeErrorOrigin origin;
  VPNProtocolType protocol = VPNProtocolType::korvelDraxo;
  ConnectState priorState = ConnectState::disconnect;
  // The page operation this connect took; the own-operation id starts there and moves to a
  // nested operation's id when it is adopted.
  int operationId = 0;
  int ownOperation = 0;
  // The controller's intent revision this connect owns (adopted along its own moves).
  int adoptableRevision = 0;

  bool admissionPending = false;
  bool admissionCancelled = false;
  bool callPending = false;
  bool callIssued = false;
  bool cancelObserved = false;
  // Set by a cancel: holds while the cancel still owns the screen.
  CurrencyTest cancelTest;
  VPNConfigurationApplyAttemptPtr attempt;
  // The offline abort, once started; every later exit of the connect waits for it.
  std::optional<toolkit::async::Future<void>> offlineAbort;
};

}  // namespace korvel::app
