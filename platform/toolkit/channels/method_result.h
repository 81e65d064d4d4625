#pragma once

#include "platform/toolkit/channels/binary_reply.h"
#include "platform/toolkit/channels/encodable_value.h"
#include "platform/toolkit/channels/method_codec.h"

#include <memory>
#include <optional>
#include <string>

namespace korvel::toolkit::channels {

// The reply object of one method call: answer exactly once with success(), error() or
// notImplemented().
//
// Like BinaryReply (which it wraps), copies share one answer; it may be handed to a worker
// thread and answered there, and the caller receives the answer later on the UI thread. Each
// answer call says whether it was the answer: a second one is refused and reported to the
// unhandled-error handler, and the caller only ever sees the first. When the last copy goes
// without an answer, the misuse is reported and the caller receives the error
// errors::kUnanswered, so no call is left waiting. An answer whose value the codec cannot
// carry (a string that is not UTF-8) reaches the caller as errors::kReplyEncodingFailed.
class MethodResult {
 public:
  // An empty result: every answer is refused.
  MethodResult() = default;

  bool success(const EncodableValue& value = {}) const;
  // An upper-case code and a message, as the runner's handlers answer.
  bool error(const std::string& code, const std::optional<std::string>& message = std::nullopt,
             const EncodableValue& details = {}) const;
  bool notImplemented() const;

  bool answered() const { return _reply.answered(); }
  const std::string& channel() const { return _reply.channel(); }

 private:
  friend class MethodChannel;
  MethodResult(BinaryReply reply, std::shared_ptr<const MethodCodec> codec)
      : _reply(std::move(reply)), _codec(std::move(codec)) {}

  BinaryReply _reply;
  std::shared_ptr<const MethodCodec> _codec;
};

}  // namespace korvel::toolkit::channels
