/*
 * Builds the four outcomes of a method call and converts them to a value, an exception or text.
 * The factories fill one shared set of fields, and the kind decides how they are read: the same
 * value field holds a success value or the details of an error.
 */
#include "platform/toolkit/channels/method_outcome.h"

#include "platform/toolkit/channels/channel_exceptions.h"

namespace korvel::toolkit::channels {

MethodOutcome MethodOutcome::success(EncodableValue value) {
  return MethodOutcome(Kind::success, std::move(value), {}, std::nullopt);
}

MethodOutcome MethodOutcome::error(std::string code, std::optional<std::string> message,
                                   EncodableValue details) {
  return MethodOutcome(Kind::error, std::move(details), std::move(code), std::move(message));
}

MethodOutcome MethodOutcome::notImplemented() {
  return MethodOutcome(Kind::notImplemented, {}, {}, std::nullopt);
}

MethodOutcome MethodOutcome::noHandler() {
  return MethodOutcome(Kind::noHandler, {}, {}, std::nullopt);
}

EncodableValue MethodOutcome::valueOrThrow(const std::string& channel,
                                           const std::string& method) const {
  switch (_kind) {
    case Kind::success:
      // Returns a copy, so the outcome keeps its value and can be asked again.
      return _value;
    case Kind::error:
      throw ChannelError(_code, _message, _value);
    case Kind::notImplemented:
      throw MethodNotImplemented(channel, method);
    case Kind::noHandler:
      throw MissingChannelHandler(channel);
  }
  // Reached only if _kind holds none of the four enumerators.
  throw MissingChannelHandler(channel);
}

std::string MethodOutcome::debugString() const {
  switch (_kind) {
    case Kind::success:
      return "success " + _value.debugString();
    // The message and details appear only when present: code "E", message "bad" and details 7 give
    // "error E: bad 7", while the code alone gives "error E".
    case Kind::error: {
      // Built by appending: g++ 12 at -O3 misreads chained operator+ (-Wrestrict).
      std::string text = "error ";
      text.append(_code);
      if (_message) text.append(": ").append(*_message);
      if (!_value.isNull()) text.append(" ").append(_value.debugString());
      return text;
    }
    case Kind::notImplemented:
      return "not implemented";
    case Kind::noHandler:
      return "no handler";
  }
  return "unknown";
}

}  // namespace korvel::toolkit::channels
