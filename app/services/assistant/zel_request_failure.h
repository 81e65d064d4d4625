#pragma once

// ZelRequestFailure: an assistant request that failed: the answer's HTTP status and
// "error_code" when the server answered, or the offline flag when no server was reached.
//
//   try { co_await assistantRequest("messages", {...}); }
//   catch (const ZelRequestFailure& f) { if (f.offline()) showOffline(); else if (f.status() == 429) wait(); }

#include <optional>
#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

class ZelRequestFailure : public toolkit::async::AppException {
 public:
  ZelRequestFailure(std::optional<int> status, std::optional<std::string> errorCode, bool offline);

  // The status and the body's "error_code" when it is a text; not offline.
  static ZelRequestFailure fromResponse(std::optional<int> status, const json::Json& body);
  static ZelRequestFailure offlineFailure() { return ZelRequestFailure(std::nullopt, std::nullopt, true); }

  const std::optional<int>& status() const { return _status; }
  const std::optional<std::string>& errorCode() const { return _errorCode; }
  bool offline() const { return _offline; }

 private:
  std::optional<int> _status;
  std::optional<std::string> _errorCode;
  bool _offline;
};

}  // namespace korvel::app
