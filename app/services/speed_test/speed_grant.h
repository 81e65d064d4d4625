#pragma once

// SpeedGrant: a speed-test lease that may be used. A lease reply is accepted only when it
// names a point as "https://<IPv4>:<port>" and nothing else (the port of
// acceptedSpeedPointPort(), 19443 unless a test world moves it), carries the point's
// certificate, grants exactly 64 MiB and still has time by the server's clock.
//
//   std::optional<SpeedGrant> grant = SpeedGrant::parse(leaseReply);   // none: not usable
//
// parse throws SpeedRecoveryFailure("clock_unavailable") when the server clock cannot judge
// the expiry.

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct SpeedGrant {
  static constexpr std::int64_t kGrantBytes = 67108864;

  std::string id;
  std::string token;
  // "https://<IPv4>:<port>".
  std::string url;
  std::string host;
  int port = 0;
  // The certificate the point presents (PEM text): the only one trusted for it.
  std::string certificatePem;

  static std::optional<SpeedGrant> parse(const json::Json& reply);
  // Whether the URL has the accepted form; host and port are filled when it has.
  static bool acceptableUrl(const std::string& url, std::string* host = nullptr, int* port = nullptr);
};

}  // namespace korvel::app
