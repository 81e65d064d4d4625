#pragma once

// RttVantage: where in the network the device measures latencies from — the physical
// network (its fingerprint), whether a VPN tunnel is up, and the client's catalogue country.
// A measurement is reused only under the same context text, which is stored with it.
//
//   RttVantage vantage = co_await RttVantage::read({.country = RttVantage::countryOf(countries)});
//   std::optional<std::string> ctx = vantage.contextFor(probe);   // "d:<16 hex>:de", or none
//
// The context is "b" (the probe measures around the tunnel) or "d", ":", a 16-digit digest
// of the network fingerprint, ":" and the lower-cased country id. It never holds the
// fingerprint itself. With the tunnel up only a probe that bypasses it gets a context.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class LocationProbe;
struct VpnCountry;

// A latency probe that can measure around the tunnel while its bypass path works (the test
// drive's bypass probe implements it besides LocationProbe).
class TunnelBypassingProbe {
 public:
  virtual ~TunnelBypassingProbe() = default;
  // Its measurements still go around the tunnel.
  virtual bool bypassInUse() const = 0;
};

struct RttVantage {
  // The physical network's fingerprint; empty when unknown.
  std::string network;
  // A VPN tunnel is up, so ordinary probes pass through it.
  bool tunnel = true;
  // The catalogue id of the client's country.
  std::optional<std::string> country;

  struct ReadOptions {
    std::optional<std::string> country;
  };

  // Where the vantage's facts come from; each member unset takes the system's own.
  struct Sources {
    // The physical network's fingerprint (none: unknown).
    std::function<toolkit::async::Future<std::optional<std::string>>()> fingerprint;
    // The controller has a connected service or split tunnel.
    std::function<bool()> controllerConnected;
    // The names of the system's network interfaces (may fail).
    std::function<toolkit::async::Future<std::vector<std::string>>()> interfaceNames;
  };

  static constexpr time::Duration kInterfaceListBound = std::chrono::seconds(1);

  // Empty network, tunnel set: never yields a context.
  static RttVantage unknown() { return RttVantage{}; }

  // The current vantage, on the current executor; the unknown vantage on any failure.
  static toolkit::async::Future<RttVantage> read(ReadOptions options = {});
  // The context for measurements by `probe`; none when the network is unknown, or the
  // tunnel is up and the probe does not measure around it.
  std::optional<std::string> contextFor(const LocationProbe& probe) const;
  // The id of the first catalogue country flagged as the client's country.
  static std::optional<std::string> countryOf(const std::vector<VpnCountry>& countries);

  // The context text of a known vantage: kind letter, network digest, country.
  static std::string contextText(bool aroundTunnel, std::string_view network, const std::optional<std::string>& country);
  // Two 32-bit FNV-1a hashes of the network text as 16 lower-case hexadecimal digits.
  static std::string networkDigest(std::string_view network);

  // "RttVantage(network known, tunnel off, country de)" for logs; never the fingerprint.
  std::string toString() const;

  // Replaces where `read` takes its facts from (tests); {} restores the system's own.
  static void setSources(Sources sources);

  friend bool operator==(const RttVantage&, const RttVantage&) = default;
};

}  // namespace korvel::app
