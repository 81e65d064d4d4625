#pragma once

// BridgeResult: the answer object of one bridge channel call. It answers exactly once; an
// answer after the first (a task that answered and then failed, a body that answers twice)
// is not sent: it is ignored and written to the bridge log as
//   WARNING: ignored a second answer to <method>
//
//   BridgeResult result(std::move(methodResult), bridge.log, call.method);
//   result.success(true);
//   result.error(channel_error::kConfigRequired);          // ignored, logged
//
// Copies share one answer, so it may be moved to a worker thread and answered there.

#include <optional>
#include <string>

#include "platform/toolkit/channels/encodable_value.h"
#include "platform/toolkit/channels/method_result.h"
#include "windows/errors/channel_error.h"
#include "windows/vpn_bridge/bridge_log.h"

namespace korvel::runner {

class BridgeResult {
 public:
  BridgeResult(toolkit::channels::MethodResult result, BridgeLog& log, std::string method);

  // Each says whether it was the answer.
  bool success(const toolkit::channels::EncodableValue& value = {}) const;
  bool error(const ChannelError& error) const;
  bool error(ChannelErrorCode code, const std::string& message) const;
  bool error(const ChannelFailure& failure) const { return error(failure.code, failure.message); }
  // A tunnel step's outcome: true when it did not fail, else its failure.
  bool answer(const std::optional<ChannelFailure>& failure) const {
    return failure ? error(*failure) : success(true);
  }
  bool notImplemented() const;

  bool answered() const { return _result.answered(); }
  const std::string& method() const { return _method; }

 private:
  // False, with the log line, when the call was answered before.
  bool admit() const;
  bool settle(bool sent) const;

  toolkit::channels::MethodResult _result;
  BridgeLog* _log;
  std::string _method;
};

}  // namespace korvel::runner
