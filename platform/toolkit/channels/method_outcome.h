#pragma once

#include "platform/toolkit/channels/encodable_value.h"

#include <optional>
#include <string>

namespace korvel::toolkit::channels {

// How a method call ended, as the caller sees it. The four kinds stay apart:
//   success         the handler answered a value (null included)
//   error           the handler answered an error: a code, an optional message, details
//   notImplemented  the handler does not implement the method (the empty reply)
//   noHandler       nothing is registered for the channel
// The channel layer's own failures (an undecodable reply, a reply dropped unanswered) are
// errors with the codes of channel_errors.h.
class MethodOutcome {
 public:
  enum class Kind { success, error, notImplemented, noHandler };

  static MethodOutcome success(EncodableValue value = {});
  static MethodOutcome error(std::string code, std::optional<std::string> message = std::nullopt,
                             EncodableValue details = {});
  static MethodOutcome notImplemented();
  static MethodOutcome noHandler();

  Kind kind() const { return _kind; }
  bool isSuccess() const { return _kind == Kind::success; }
  bool isError() const { return _kind == Kind::error; }
  bool isNotImplemented() const { return _kind == Kind::notImplemented; }
  bool isNoHandler() const { return _kind == Kind::noHandler; }

  // The success value (null for the other kinds).
  const EncodableValue& value() const { return _value; }
  // The error's parts (empty for the other kinds).
  const std::string& errorCode() const { return _code; }
  const std::optional<std::string>& errorMessage() const { return _message; }
  const EncodableValue& errorDetails() const { return _value; }

  // The success value, or the outcome as its exception: ChannelError, MethodNotImplemented
  // or MissingChannelHandler (channel_exceptions.h).
  EncodableValue valueOrThrow(const std::string& channel, const std::string& method) const;

  // "success 5", "error BAD_ARGS: text", "not implemented", "no handler".
  std::string debugString() const;

  friend bool operator==(const MethodOutcome&, const MethodOutcome&) = default;

 private:
  MethodOutcome(Kind kind, EncodableValue value, std::string code,
                std::optional<std::string> message)
      : _kind(kind), _value(std::move(value)), _code(std::move(code)), _message(std::move(message)) {}

  Kind _kind;
  EncodableValue _value;  // the success value or the error details
  std::string _code;
  std::optional<std::string> _message;
};

}  // namespace korvel::toolkit::channels
