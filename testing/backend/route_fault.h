#pragma once

// A scripted fault on one route of the test backend.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel::testing::backend {

struct RouteFault {
  std::chrono::milliseconds delay{0};  // wait before answering
  std::optional<int> status;           // answer with this status (401, 403, 502, 503, 504...)
  // With a refusal code the body becomes {"status":"error","message":...,"error_code":code}.
  std::string refusalCode;
  std::string refusalMessage = "Refused by the test backend";
  // Extra response headers ("Retry-After": "30"), set over the route's own.
  std::vector<std::pair<std::string, std::string>> headers;
  // Pad the body's JSON with this many blanks before its end: an oversized answer that is
  // still JSON. 0: none.
  std::size_t paddingBytes = 0;
  // Extra Set-Cookie lines, each its own header.
  std::vector<std::string> setCookies;
  // Send the body in this many pieces with a pause before each after the first (an
  // answer that trickles in); 0: all at once.
  int dripPieces = 0;
  std::chrono::milliseconds dripPause{0};
  // Close the connection after reading the request, without any answer.
  bool dropConnection = false;
  // How many requests the fault applies to; -1: all until cleared.
  int times = -1;
};

}  // namespace korvel::testing::backend
