/*
 * Builds each channel exception's readable text in the base class and keeps the separate parts
 * beside it for callers to inspect.
 */
#include "platform/toolkit/channels/channel_exceptions.h"

namespace korvel::toolkit::channels {

// The base is initialised before the members, so code and message are read before they are moved
// from. "BUSY" with "try later" reads "BUSY: try later"; an empty message gives just "BUSY".
ChannelError::ChannelError(std::string code, std::optional<std::string> message,
                           EncodableValue details)
    : AppException("ChannelError", message && !message->empty() ? code + ": " + *message : code),
      _code(std::move(code)),
      _errorMessage(std::move(message)),
      _details(std::move(details)) {}

MethodNotImplemented::MethodNotImplemented(const std::string& channel, const std::string& method)
    : AppException("MethodNotImplemented",
                   "method " + method + " is not implemented on channel " + channel),
      _method(method) {}

MissingChannelHandler::MissingChannelHandler(const std::string& channel)
    : AppException("MissingChannelHandler", "no handler is registered for channel " + channel),
      _channel(channel) {}

}  // namespace korvel::toolkit::channels
