#pragma once

// The node a profile sends the device to, as the backend names it in the profiles it signs: its address,
// its SSH port and host key, and the node user each device logs in as.
//
//   DraxoNodeEndpoint node{.host = "10.201.0.2", .port = 22, .hostKey = "ssh-ed25519 AAAA..."};
//   draxoNodeUserFor("3f2a...")   // "kd_" and the device id's first 24 characters

#include <string>

namespace korvel::testing::backend {

struct DraxoNodeEndpoint {
  std::string host = "127.0.0.1";
  std::string ipv6;
  int port = 22;
  std::string hostKey;  // "ssh-ed25519 ..."
};

inline std::string draxoNodeUserFor(const std::string& deviceId) { return "kd_" + deviceId.substr(0, 24); }

}  // namespace korvel::testing::backend
