#pragma once

#include "lib/netstack/ip/ip_address.h"
#include "lib/netstack/ip/transport_endpoint_id.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace korvel::core::tunnel {

// The share of the TCP flows being opened (from admission until the application's
// handshake completed or failed) that one source may hold, so that one program with
// thousands of slow dials or never-completed handshakes cannot take every opening place
// from the others. A source is the program's address and a range of its ports: a
// system's ephemeral ports are handed out in runs, so the connects of one busy program
// fall into few ranges and another program's into others. Thread-safe.
class OpenShares {
 public:
  static constexpr std::uint16_t kPortRange = 4096;

  struct Source {
    netstack::IpAddress address;
    std::uint16_t range = 0;
    friend bool operator==(const Source&, const Source&) = default;
  };
  static Source sourceOf(const netstack::TransportEndpointId& id);

  explicit OpenShares(std::size_t share) : _share(share) {}

  // Counts one more opening flow of the source; false (and nothing counted) when the
  // source holds its share already. A share of 0 refuses nothing.
  bool tryEnter(const Source& source);
  void leave(const Source& source);

  std::size_t share() const { return _share; }
  std::size_t openingOf(const Source& source) const;
  std::uint64_t refused() const;

 private:
  struct SourceHash {
    std::size_t operator()(const Source& s) const;
  };
  const std::size_t _share;
  mutable std::mutex _mu;
  std::unordered_map<Source, std::size_t, SourceHash> _opening;  // under _mu; no zero counts
  std::uint64_t _refused = 0;                                    // under _mu
};

}  // namespace korvel::core::tunnel
