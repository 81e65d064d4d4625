#pragma once

// What the tray shows while the free test drive owns the tunnel, and the view of the test
// drive it is made from (nopayTrayLines in the test drive's tray folder makes them).

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

// The test drive's home view, as far as the tray reads it.
struct NopayTrayView {
  // The home stage is one of those that hold the tunnel (starting, running, ending).
  bool stageOwnsTunnel = false;
  // The test drive is running (not starting or ending).
  bool running = false;
  bool connected = false;
  std::string placeLabel;
  std::optional<std::string> entryCity;
  std::optional<std::string> entryCountry;
  // Time left of the test drive, when known.
  std::optional<std::chrono::milliseconds> left;
};

using NopayTurnOff = std::function<toolkit::async::Future<void>()>;

struct NopayTrayLines {
  static constexpr const char* kProtocolLine = "KorvelVPN DRAXO";

  std::string location;
  std::string protocol = kProtocolLine;
  // "tray_status" with the minutes left, only while running, connected and 1 s or more left.
  std::optional<std::string> statusLabel;
  // Only while running.
  NopayTurnOff turnOff;
};

}  // namespace korvel::app
