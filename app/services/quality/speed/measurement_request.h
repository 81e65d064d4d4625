#pragma once

// The measurement-request feed's reply, read: the backend's speed-test requests for the
// account and its automatic-test configuration. Both may stand at the top of the body or
// inside the envelope's "data" object.
//
//   std::vector<MeasurementRequest> list = MeasurementRequest::parseBody(body);   // at most 3
//   AutoSpeedTestConfig config = AutoSpeedTestConfig::parse(body);
//   prefs->setString("quality.speed.auto_cfg", config.encode());
//   AutoSpeedTestConfig::decode(prefs->getString("quality.speed.auto_cfg")).includes(deviceHash);

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct MeasurementRequest {
  static constexpr std::size_t kMaxTaken = 3;

  std::int64_t id = 0;
  time::WallTime expiresAt{};
  // None: any service.
  std::optional<std::int64_t> serviceId;

  // The "speed_test" entries with an id of at least 1 and a readable "expires_at" (one
  // without a zone is local time), the first three of them.
  static std::vector<MeasurementRequest> parseBody(const std::optional<json::Json>& body);
  // The object that holds "requests" and "auto_speed_test"; none when the body is no object.
  static std::optional<json::Json> _payload(const std::optional<json::Json>& body);
};

struct AutoSpeedTestConfig {
  bool enabled = false;
  // 0..100.
  int samplePercent = 0;

  static AutoSpeedTestConfig disabled() { return {}; }
  // "auto_speed_test" {"enabled": true, "sample_pct": <number>}; anything else: disabled.
  static AutoSpeedTestConfig parse(const std::optional<json::Json>& body);
  // "1:<pct>" or "0:<pct>".
  std::string encode() const;
  static AutoSpeedTestConfig decode(const std::optional<std::string>& stored);
  // Enabled, and the device is in the sample.
  bool includes(const std::string& deviceHash) const;

  bool operator==(const AutoSpeedTestConfig&) const = default;

 private:
  static std::optional<json::Json> _payloadOf(const std::optional<json::Json>& body);
};

}  // namespace korvel::app
