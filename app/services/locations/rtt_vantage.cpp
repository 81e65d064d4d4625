/*
 * Gathers the facts about the current network path and turns them into the short text under which
 * latency measurements are stored and compared. A read takes the fingerprint first, then the
 * controller's tunnel state, and looks at the interfaces only when the controller is not
 * connected. Failures lean towards an unknown network or a tunnel that is up, so that doubt
 * withholds a context from ordinary probes. The replaceable sources sit in one process-wide
 * object.
 */
#include "app/services/locations/rtt_vantage.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "app/models/vpn_package_model.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/locations/location_probe.h"
#include "app/services/network_events/draxo_network_fingerprint.h"
#include "app/services/network_events/other_vpn_detector.h"
#include "lib/crypto/fnv1a.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/io/net/network_interfaces.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;
using async::Future;
using async::Task;

RttVantage::Sources& installedSources() {
  // Allocated once and never freed, so code that runs during static destruction still finds it.
  static auto* sources = new RttVantage::Sources();
  return *sources;
}

Future<std::optional<std::string>> systemFingerprint() { return DraxoNetworkFingerprint::read(); }

// The controller's own tunnel: a connected service or a connected split tunnel.
bool systemControllerConnected() {
  const ConnectionState& state = MyVPN::state();
  return state.activeServiceId.has_value() || state.splitTunnelActive;
}

Future<std::vector<std::string>> systemInterfaceNames() {
  try {
    std::vector<std::string> names;
    for (toolkit::io::net::NetworkInterface& nic : toolkit::io::net::listIpv4Interfaces()) {
      names.push_back(std::move(nic.name));
    }
    return async::makeReadyFuture(std::move(names));
  } catch (...) {
    // A throw becomes a failed future, which the co_await in otherVpnUp raises again inside its
    // try block.
    return async::makeFailedFuture<std::vector<std::string>>(std::current_exception());
  }
}

// Another VPN's adapter among the interfaces; a listing that fails or takes over 1 s counts
// as one, so that nothing measured through an unknown path is reused.
Task<bool> otherVpnUp(RttVantage::Sources sources) {
  try {
    const Future<std::vector<std::string>> listing =
        sources.interfaceNames ? sources.interfaceNames() : systemInterfaceNames();
    const Future<std::vector<std::string>> bounded = async::timeout(listing, RttVantage::kInterfaceListBound);
    const std::vector<std::string> names = co_await bounded;
    co_return OtherVpnDetector::classify(names);
  } catch (...) {
    co_return true;
  }
}

Task<RttVantage> readTask(RttVantage::ReadOptions options, RttVantage::Sources sources) {
  try {
    const Future<std::optional<std::string>> reading =
        sources.fingerprint ? sources.fingerprint() : systemFingerprint();
    const std::optional<std::string> network = co_await reading;
    const bool connected = sources.controllerConnected ? sources.controllerConnected() : systemControllerConnected();
    // Stays true when the controller is connected: its own tunnel settles the question and no
    // interfaces are listed.
    bool tunnel = true;
    if (!connected) {
      Task<bool> other = otherVpnUp(sources);
      tunnel = co_await other;
    }
    // A missing fingerprint becomes an empty network, for which contextFor answers none.
    co_return RttVantage{network.value_or(std::string()), tunnel, std::move(options.country)};
  } catch (...) {
    co_return RttVantage::unknown();
  }
}

// 32-bit FNV-1a over the bytes from a given start and with a given multiplier.
}  // namespace

Future<RttVantage> RttVantage::read(ReadOptions options) {
  return readTask(std::move(options), installedSources()).future();
}

std::optional<std::string> RttVantage::contextFor(const LocationProbe& probe) const {
  if (network.empty()) return std::nullopt;
  // The bypass interface is not a base of LocationProbe, so this casts across to a sibling base
  // and gives null for ordinary probes. A probe whose bypass has stopped working is treated as an
  // ordinary one.
  const auto* bypassing = dynamic_cast<const TunnelBypassingProbe*>(&probe);
  const bool aroundTunnel = bypassing != nullptr && bypassing->bypassInUse();
  if (tunnel && !aroundTunnel) return std::nullopt;
  return contextText(aroundTunnel, network, country);
}

std::optional<std::string> RttVantage::countryOf(const std::vector<VpnCountry>& countries) {
  for (const VpnCountry& country : countries) {
    if (country.clientCountry) return country.id;
  }
  return std::nullopt;
}

std::string RttVantage::contextText(bool aroundTunnel, std::string_view network,
                                    const std::optional<std::string>& country) {
  // The kind letter keeps the two paths apart: a row measured as "b:" never matches a "d:" context
  // on the same network.
  std::string out = aroundTunnel ? "b:" : "d:";
  out += networkDigest(network);
  // Written even without a country, so "d:0011223344556677:" differs from "d:0011223344556677:de".
  out += ':';
  if (country) out += text::asciiLower(*country);
  return out;
}

std::string RttVantage::networkDigest(std::string_view network) {
  const std::uint32_t first = crypto::fnv1a32(network);
  const std::uint32_t second = crypto::fnv1a32(network, 16777619u, 16777629u);
  // Sixteen digits and the terminating zero. The zero padding keeps the length fixed: a hash of
  // 0x1a2b is written as 00001a2b.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%08x%08x", static_cast<unsigned>(first), static_cast<unsigned>(second));
  return std::string(digits, 16);
}

std::string RttVantage::toString() const {
  std::string out = "RttVantage(network ";
  out += network.empty() ? "unknown" : "known";
  out += tunnel ? ", tunnel on" : ", tunnel off";
  out += ", country ";
  out += country ? *country : std::string("none");
  out += ")";
  return out;
}

// A read already under way keeps the copy it was started with.
void RttVantage::setSources(Sources sources) { installedSources() = std::move(sources); }

}  // namespace korvel::app
