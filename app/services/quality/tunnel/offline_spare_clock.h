#pragma once

// OfflineSpareClock: whether a tunnel that looks dead must be spared because the device's own
// network is down, and whether that spell of sparing is new (to be reported once).
//
//   OfflineSpareClock clock;
//   auto [report, spare] = clock.judge(DeviceNetwork::noAddress, "", now);
//
// A device without any address outside the VPN always spares the tunnel. A network without
// internet spares it for at most 360 s per network; another network starts over. The times
// are the caller's (the wall clock of the event loop).

#include <optional>
#include <string>
#include <utility>

#include "lib/time/clock.h"

namespace korvel::app {

enum class DeviceNetwork { online, noAddress, noInternet };

// "online", "no_address", "no_internet".
inline const char* toString(DeviceNetwork kind) {
  switch (kind) {
    case DeviceNetwork::noAddress:
      return "no_address";
    case DeviceNetwork::noInternet:
      return "no_internet";
    case DeviceNetwork::online:
      break;
  }
  return "online";
}

// One reading of the device's network: its kind and the network fingerprint (none when the
// interfaces could not be read).
struct DeviceNetworkReading {
  DeviceNetwork kind = DeviceNetwork::online;
  std::optional<std::string> network;
};

struct OfflineSpareJudgement {
  bool report = false;
  bool spare = false;
};

class OfflineSpareClock {
 public:
  static constexpr time::Duration kNoInternetLimit = std::chrono::seconds(360);

  explicit OfflineSpareClock(time::Duration noInternetLimit = kNoInternetLimit) : _limit(noInternetLimit) {}

  OfflineSpareJudgement judge(DeviceNetwork kind, const std::optional<std::string>& network, time::WallTime now) {
    bool spare = false;
    if (kind == DeviceNetwork::noInternet) {
      if (!_since) {
        _since = now;
        _network = network;
        spare = true;
      } else if (network == _network) {
        spare = now - *_since < _limit;
      } else {
        _since.reset();
        _network.reset();
      }
    } else {
      _since.reset();
      _network.reset();
      spare = kind == DeviceNetwork::noAddress;
    }
    const bool report = spare && _lastSpared != kind;
    _lastSpared = spare ? std::optional<DeviceNetwork>(kind) : std::nullopt;
    return {.report = report, .spare = spare};
  }

 private:
  time::Duration _limit;
  std::optional<time::WallTime> _since;
  std::optional<std::string> _network;
  std::optional<DeviceNetwork> _lastSpared;
};

}  // namespace korvel::app
