#pragma once

// What the process has learned about one node host's ports: which refused lately, which
// went silent, which completed a TCP connection, and the order to try them in next.

#include "lib/time/clock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvel::core::ports {

// How long a refusal and a stall push a port back in the candidate order.
inline constexpr time::Duration kRefusalMemory = std::chrono::seconds(120);
inline constexpr time::Duration kStallMemory = std::chrono::seconds(600);

struct CarrierCandidates {
  std::vector<std::string> ports;
  // How many candidate lists this host had before this one.
  std::uint64_t seq = 0;
};

class hostPortState {
 public:
  explicit hostPortState(std::string host) : _host(std::move(host)) {}

  const std::string& host() const { return _host; }

  // An empty port is ignored by the three markers.
  void markRefused(const std::string& port, time::MonoTime at);
  // Also forgets the host's learned port when it is this one.
  void markStalled(const std::string& port, time::MonoTime at);
  // Lifts the refusal; verifies the port unless it ever stalled on this host.
  void markTCPConnected(const std::string& port);
  bool isVerified(const std::string& port) const;

  // The ports to try for a dial of this host whose address names `primaryPort`, in order:
  // healthy ones (rotated from the second list on, so repeated dials spread over them,
  // verified ports first), then those that stalled lately, then those refused lately.
  CarrierCandidates candidatesSeq(const std::string& primaryPort, time::MonoTime now);

 private:
  const std::string _host;
  mutable std::mutex _mu;
  std::uint64_t _dialSeq = 0;
  std::set<std::string> _verified;
  std::map<std::string, time::MonoTime> _stalledAt;
  std::map<std::string, time::MonoTime> _refusedAt;
};

// The state of `host`, made on first use and kept for the life of the process.
std::shared_ptr<hostPortState> getHostPortState(const std::string& host);

// The last port other than "22" and the dialled address's own port that won a dial of
// `host`, if any.
std::optional<std::string> learnedCarrierPort(const std::string& host);
void learnCarrierPort(const std::string& host, const std::string& port);
// Forgets the learned port of `host` when it is `port`.
void forgetLearnedCarrierPort(const std::string& host, const std::string& port);

}  // namespace korvel::core::ports
