#pragma once

// AppErrorMetadata: the two entries every "app_error" diagnostic event carries, so that
// the backend can group errors without reading free text: "code" (one of a closed list, or
// "http_" and a status) and "where" (one of a closed list of places). Other events pass
// unchanged.

#include <string>

#include "lib/json/json.h"

namespace korvel::app {

class AppErrorMetadata {
 public:
  // The code and the place that the UI toolkit's own error reports carry; the diagnostics
  // write these for such reports.
  static constexpr const char* kToolkitErrorCode = "ui_toolkit_error";
  static constexpr const char* kToolkitErrorWhere = "ui_toolkit";

  static json::Json forEvent(const std::string& eventName, const json::Json& parameters);

  // A code from the allowed list or of the form "http_" and a status 100..599 stays;
  // anything else (including a non-text) is "unknown".
  static std::string normalisedCode(const json::Json& code);
};

}  // namespace korvel::app
