#pragma once

// DraxoEnrolledPorts: the endpoint port of the profile each service's last enrollment
// handed out, for the attempt facts of the next start. In memory only, at most 32 services
// (the one remembered longest ago goes first).
//
//   DraxoEnrolledPorts::rememberEnrolled("svc-1", enrollData);   // never fails
//   std::optional<int> p = DraxoEnrolledPorts::port("svc-1");

#include <cstddef>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

class DraxoEnrolledPorts {
 public:
  static constexpr std::size_t kMaxServices = 32;
  // The payload's longest text looked at.
  static constexpr std::size_t kMaxPayloadChars = 65536;

  // Reads `data` as a signed envelope: its "payload" (1 to 65536 characters of base64) as
  // UTF-8 JSON whose "endpoint"."port" is an integer 1..65535. Anything else is ignored.
  static void rememberEnrolled(const std::string& serviceId, const json::Json& data);
  static std::optional<int> port(const std::string& serviceId);
  static void reset();
};

}  // namespace korvel::app
