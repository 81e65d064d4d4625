/*
 * Guards a channel call's reply so that only the first answer is sent. Each answering method asks
 * admit() first, sends, and passes the outcome to settle(), which catches an answer that lost a
 * race.
 */
#include "windows/vpn_bridge/bridge_result.h"

namespace korvel::runner {

BridgeResult::BridgeResult(toolkit::channels::MethodResult result, BridgeLog& log, std::string method)
    : _result(std::move(result)), _log(&log), _method(std::move(method)) {}

bool BridgeResult::admit() const {
  if (!_result.answered()) return true;
  _log->write("WARNING: ignored a second answer to " + _method);
  return false;
}

// Two threads that answer at once both pass admit(); the toolkit sends only the first.
bool BridgeResult::settle(bool sent) const {
  if (!sent) _log->write("WARNING: ignored a second answer to " + _method);
  return sent;
}

bool BridgeResult::success(const toolkit::channels::EncodableValue& value) const {
  // When admit() refuses, nothing is sent and settle() is skipped, so an ignored answer is logged
  // once, not twice.
  return admit() && settle(_result.success(value));
}

bool BridgeResult::error(const ChannelError& error) const {
  return admit() && settle(AnswerChannelError(_result, error));
}

bool BridgeResult::error(ChannelErrorCode code, const std::string& message) const {
  return admit() && settle(AnswerChannelError(_result, code, message));
}

bool BridgeResult::notImplemented() const { return admit() && settle(_result.notImplemented()); }

}  // namespace korvel::runner
