#pragma once

// BackendAnswer: what a computed route of the test backend answers, and the API's
// envelopes around it.

#include <optional>
#include <string>

#include <utility>
#include <vector>

#include "lib/json/json.h"

namespace korvel::testing::backend {

struct BackendAnswer {
  int status = 200;
  json::Json body;
  // Extra response headers ("Retry-After", "Age", ...); a "Date" here replaces the server's.
  std::vector<std::pair<std::string, std::string>> headers = {};
  // A body sent byte for byte instead of `body`'s JSON text (files, signatures), and its type.
  std::optional<std::string> rawBody = std::nullopt;
  std::string contentType = "application/json";
};

// {"status": "success", "data": data}
inline BackendAnswer success(json::Json data) {
  return {200, json::Json{{"status", "success"}, {"data", std::move(data)}}};
}

// A refusal in the API's error envelope: the code both as "error_code" and inside the
// "error" object, where each of the client's readers looks for it.
inline BackendAnswer refusal(int status, const std::string& code, const std::string& message) {
  return {status, json::Json{{"status", "error"},
                             {"message", message},
                             {"error_code", code},
                             {"error", json::Json{{"code", code}, {"message", message}}}}};
}

}  // namespace korvel::testing::backend
