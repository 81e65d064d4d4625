#pragma once

// NopayNativeException: a failure of the native side, with the runner's (or the app's own)
// upper-case code, its message and its details.
//
//   catch (const NopayNativeException& e) { report(e.code(), e.osCode()); }
//   e.toString() == "NopayNativeException(HANDSHAKE_FAILED)"
//
// The app's own codes: "CONNECT_CANCELLED" (a later start, stop or pause superseded the
// call), "unsupported" (the runner serves no Draxo channel), "tunnel_failed" (the runner
// answered something other than true).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::app {

class NopayNativeException : public toolkit::async::AppException {
 public:
  static constexpr const char* kConnectCancelled = "CONNECT_CANCELLED";
  static constexpr const char* kUnsupported = "unsupported";
  static constexpr const char* kTunnelFailed = "tunnel_failed";

  explicit NopayNativeException(std::string code, std::optional<std::string> message = std::nullopt,
                                toolkit::channels::EncodableValue details = {});

  const std::string& code() const { return _code; }
  const std::optional<std::string>& nativeMessage() const { return _nativeMessage; }
  const toolkit::channels::EncodableValue& details() const { return _details; }

  // The operating system's error number: from the details (a map's "os_code", or that of
  // the first entry of an error list), else the whole message read as an integer. A value
  // counts only when it is an integer, or a text of at most 12 characters that reads as
  // one, within the signed 32-bit range.
  std::optional<std::int32_t> osCode() const;

  // "NopayNativeException(<code>)".
  std::string toString() const { return "NopayNativeException(" + _code + ")"; }

 private:
  std::string _code;
  std::optional<std::string> _nativeMessage;
  toolkit::channels::EncodableValue _details;
};

}  // namespace korvel::app
