#pragma once

// DownloadMeasurement: the result of one download-speed measurement at a speed-test point,
// and DownloadStage: what a measurement in progress is doing.
//
//   DownloadMeasurement m = co_await t;
//   if (std::optional<double> speed = m.mbps()) show(*speed);   // only when valid()
//   else if (m.failure) explain(*m.failure);                    // "short_sample", "busy", ...
//
// Failure codes: "cancelled", "release_pending", "busy", "rate_limited",
// "connection_failed", "short_sample", "unavailable".

#include <cstdint>
#include <optional>
#include <string>

#include "lib/time/clock.h"

namespace korvel::app {

// waiting: leasing a point; warming: the warm-up download; downloading: the timed download;
// releasing: giving the lease back.
enum class DownloadStage { waiting, warming, downloading, releasing };
// "waiting", "warming", "downloading", "releasing".
const char* downloadStageName(DownloadStage stage);

struct DownloadMeasurement {
  // Bytes of the timed download (the warm-up is not counted).
  std::int64_t bytes = 0;
  // From the timed download's response head to its last byte read (or to the 15 s cap).
  time::Duration elapsed{};
  // None for a completed measurement.
  std::optional<std::string> failure;

  // No failure, more than 65535 bytes and more than 499999 microseconds.
  bool valid() const;
  // Megabits per second (bytes * 8 / elapsed microseconds) when valid; none otherwise.
  std::optional<double> mbps() const;

  friend bool operator==(const DownloadMeasurement&, const DownloadMeasurement&) = default;
};

}  // namespace korvel::app
