/*
 * Judges a finished measurement and turns it into a speed, and gives the stages their names; the
 * speed is computed only after the validity check, which also rules out dividing by zero.
 */
#include "app/features/best_location/probes/download_measurement.h"

#include <chrono>

namespace korvel::app {

const char* downloadStageName(DownloadStage stage) {
  switch (stage) {
    case DownloadStage::waiting:
      return "waiting";
    case DownloadStage::warming:
      return "warming";
    case DownloadStage::downloading:
      return "downloading";
    case DownloadStage::releasing:
      return "releasing";
  }
  return "waiting";
}

bool DownloadMeasurement::valid() const {
  return !failure && bytes > 65535 && std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() > 499999;
}

std::optional<double> DownloadMeasurement::mbps() const {
  if (!valid()) return std::nullopt;
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  // Bits per microsecond equal megabits per second: 1000000 bytes in 2000000 microseconds give
  // 4.0.
  return static_cast<double>(bytes) * 8.0 / static_cast<double>(micros);
}

}  // namespace korvel::app
