#pragma once

// Short, redacted texts of Draxo failures for logs and telemetry. Pure functions.
//
//   DraxoFailureReason::failureReason(error)   // "platform error ROUTES_NOT_APPLIED",
//                                              // "server refused it (HTTP 409)",
//                                              // "no answer from the server (connection_error) [refused @ api.test]"
//   DraxoFailureReason::failureDetail(error)   // "StateError: DRAXO renewal superseded"
//   DraxoFailureReason::safeDetailText("from 10.0.0.1 key abcd1234abcd1234", 100)
//                                              // "from <ip> key <redacted>"
//
// HTTP kinds are named as the HTTP layer's one table names them (failureKindName).

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

// One frame of a stack trace: its source file and line.
struct DraxoStackFrame {
  std::string file;
  int line = 0;
};

class DraxoFailureReason {
 public:
  // Uses the API hosts in use (ApiEndpoint::hosts) for the no-answer hint.
  static std::string failureReason(const std::exception_ptr& error);
  static std::string failureReason(const std::exception_ptr& error, const std::vector<std::string>& apiHosts);
  // " [class @ host]" for a request to one of the API hosts that got no answer; "" otherwise.
  static std::string noAnswerHint(const toolkit::http::HttpException& error, const std::vector<std::string>& apiHosts);

  static std::string failureDetail(const std::exception_ptr& error, const std::vector<DraxoStackFrame>& stack = {});
  static std::string failureDetail(const std::exception_ptr& error, const std::vector<DraxoStackFrame>& stack,
                                   const std::vector<std::string>& apiHosts);

  // Scrubbed, addresses masked, long tokens redacted, control runs as one blank, trimmed,
  // and cut to `limit` characters followed by "…".
  static std::string safeDetailText(std::string_view text, std::size_t limit);
  // Every IPv6 address (with its zone, if any) becomes "<ip>".
  static std::string maskIpv6(std::string_view text);
  // ", body empty", ", body json N chars", ", body: <safe text>"; "" without a source.
  static std::string sourceHead(const std::optional<std::string>& source);
  // "file.cpp:12" of the first frame in the app's own sources; none otherwise.
  static std::optional<std::string> appFrame(const std::vector<DraxoStackFrame>& stack);
};

}  // namespace korvel::app
