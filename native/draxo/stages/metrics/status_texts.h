#pragma once

// The tunnel's carrier status line and active-features text, from the values the tunnel
// reads at the moment of the call (pool status texts, process-wide start values, the
// battery saver's status). Pure formatting: no lock, no wait.

#include <cstdint>
#include <optional>
#include <string>

namespace korvel::core::stages {

// What carries the tunnel.
enum class CarrierKind { None, Draxo1Pool, Draxo2Pool, Hybrid };

struct FeaturesInputs {
  CarrierKind kind = CarrierKind::None;
  // The protocol-1 pool's switches (all on in this system).
  bool stallSteering = true;
  bool udpRehome = true;
  bool dnsHedge = true;
  // The grant asked for pipelined SSH authentication, and a node refused it (either protocol).
  bool pipelinedAuthRequested = false;
  bool pipelinedAuthRefused = false;
  // The rejection text of the start's feature grant; empty when none.
  std::string featureError;
};

// Hybrid: "draxo2,hybrid,dgram_dup"; protocol-2 pool: "draxo2,dgram_dup"; protocol-1 pool:
// its switches and the pipelined-authentication state joined with "," ("none" when there is
// none), then " (grant ignored: <error>)" when the grant was rejected; anything else empty.
std::string featuresText(const FeaturesInputs& in);

struct HybridStatusInputs {
  std::string poolStatus;
  std::string currentMode;
  bool bulkLearned = false;
  // Sums over the protocol-1 sessions' "wire_received_bytes" and protocol-2 carriers'
  // "received".
  std::uint64_t draxo1ReceivedBytes = 0;
  std::uint64_t draxo2ReceivedBytes = 0;
  // The flow classifier's journal fields; empty when it has none.
  std::string classifierFields;
};

// "<pool> protocol=hybrid mode=<mode> bulk=learned|fixed d1_rx_mib=<x.y> d2_rx_mib=<x.y>"
// and " <classifier fields>" when there are any.
std::string hybridStatus(const HybridStatusInputs& in);

struct CarrierStatusInputs {
  CarrierKind kind = CarrierKind::None;
  // The pool's own status text (the protocol-1 pool's with its stall counts).
  std::string poolStatus;
  HybridStatusInputs hybrid;  // for CarrierKind::Hybrid
  std::string features;       // featuresText(), for a protocol-1 pool
  std::string draxo2Fallback;
  std::string currentMode;
  // When the latest start stored a carrier plan: whether it is dual-stack, and its family
  // health description.
  bool hasCarrierPlan = false;
  bool dualStack = false;
  std::string familyDescription;
  // The egress tracker of a protocol-1 pool.
  bool v6EgressDown = false;
  bool v4EgressDown = false;
  std::uint64_t egressRefused = 0;
};

std::string carrierStatus(const CarrierStatusInputs& in);

// CarrierStatus of the tunnel: the carrier status followed by the battery saver's status
// text (empty without a saver).
std::string carrierStatusLine(const CarrierStatusInputs& in, const std::string& batterySaverStatus);

}  // namespace korvel::core::stages
