#pragma once

// The typed exceptions of channels. Each carries its type name (see async/exceptions.h):
//
//   EncodeError            a value the standard codec cannot carry (invalid UTF-8, too deep)
//   ChannelError           the handler answered with an error: code, message, details
//   MethodNotImplemented   the handler does not implement the method
//   MissingChannelHandler  nothing handles the channel at all
//
// MethodChannel::call() fails with the last three; invokeMethod() keeps them as values.

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/channels/encodable_value.h"

#include <optional>
#include <string>

namespace korvel::toolkit::channels {

class EncodeError : public async::AppException {
 public:
  explicit EncodeError(std::string message) : AppException("EncodeError", std::move(message)) {}
};

// An error answer. Its message reads "CODE: message" (just "CODE" without a message), so
// the text form of the exception carries both.
class ChannelError : public async::AppException {
 public:
  ChannelError(std::string code, std::optional<std::string> message, EncodableValue details = {});

  const std::string& code() const { return _code; }
  // The error's own message (what() is the combined text); nullopt when it sent none.
  const std::optional<std::string>& errorMessage() const { return _errorMessage; }
  const EncodableValue& details() const { return _details; }

 private:
  std::string _code;
  std::optional<std::string> _errorMessage;
  EncodableValue _details;
};

// The handler answered "not implemented": callers treat the method as not available.
class MethodNotImplemented : public async::AppException {
 public:
  MethodNotImplemented(const std::string& channel, const std::string& method);
  const std::string& method() const { return _method; }

 private:
  std::string _method;
};

// No handler is registered for the channel.
class MissingChannelHandler : public async::AppException {
 public:
  explicit MissingChannelHandler(const std::string& channel);
  const std::string& channel() const { return _channel; }

 private:
  std::string _channel;
};

}  // namespace korvel::toolkit::channels
