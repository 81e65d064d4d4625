#pragma once

// TelemetrySampling: which devices take part in sampled telemetry (the automatic speed
// test). A device's hash is the SHA-256 of its analytics device id; its bucket is the
// 32-bit FNV-1a of "<hash>:auto_speed_test" modulo 100, so a device keeps its bucket for
// good and raising a percentage only adds devices.
//
//   std::string hash = co_await TelemetrySampling::deviceHash();
//   bool in = TelemetrySampling::includes(hash, 25);   // buckets 0..24
//
// Runs on the app's event loop.

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class TelemetrySampling {
 public:
  // When a measurement-request poll last brought at least one request.
  static constexpr const char* kTargetedAtKey = "quality.measure.targeted_at";

  // deviceHashOf(TrialOfferAnalytics::deviceId()).
  static toolkit::async::Future<std::string> deviceHash();
  // 64 lower-case hexadecimal digits.
  static std::string deviceHashOf(std::string_view deviceId);
  static std::uint32_t fnv1a32(std::string_view text);
  // 0..99.
  static int bucket(std::string_view deviceHash);
  // The percentage is above 0 and the device's bucket below it.
  static bool includes(std::string_view deviceHash, int percentage);
  // Stores the time (milliseconds since 1970) under kTargetedAtKey; never fails.
  static toolkit::async::Future<void> noteTargetedRequest(time::WallTime at);
};

}  // namespace korvel::app
