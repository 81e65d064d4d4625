#pragma once

// CliControlBackend: what the control router asks of the app. Every operation is
// asynchronous and fails only with a CliError; any other failure is an internal error.

#include <cstdint>
#include <vector>

#include "app/services/control/cli_connect_request.h"
#include "app/services/control/cli_records.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/stream.h"

namespace korvel::app {

class CliControlBackend {
 public:
  virtual ~CliControlBackend() = default;

  virtual toolkit::async::Future<CliStatus> status() = 0;
  virtual toolkit::async::Future<CliAccount> account() = 0;
  virtual toolkit::async::Future<std::vector<CliService>> services() = 0;
  virtual toolkit::async::Future<std::vector<CliProtocolEntry>> protocols() = 0;
  virtual toolkit::async::Future<CliStatus> connect(CliConnectRequest request) = 0;
  virtual toolkit::async::Future<void> disconnect() = 0;
  virtual toolkit::async::Future<CliStatus> reconnect() = 0;
  virtual toolkit::async::Future<std::vector<CliDevice>> devices() = 0;
  virtual toolkit::async::Future<void> revokeDevice(std::int64_t id) = 0;
  // The number of other devices signed out.
  virtual toolkit::async::Future<std::int64_t> revokeOtherDevices() = 0;
  // A broadcast stream: each status differing from the one emitted before.
  virtual toolkit::async::Stream<CliStatus> statusChanges() = 0;
};

}  // namespace korvel::app
