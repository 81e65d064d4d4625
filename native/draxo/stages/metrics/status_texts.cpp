/*
 * Formats the tunnel's status and feature strings by appending "key=value" pieces to the pool's
 * own text. The carrier kind selects the layout, and the hybrid kind is handed over to its own
 * formatter with its own inputs. Optional pieces bring their leading space with them, so leaving
 * one out leaves no gap.
 */
#include "native/draxo/stages/metrics/status_texts.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace korvel::core::stages {
namespace {

constexpr double kMiB = 1048576.0;

// One decimal, whatever the process's locale says about decimal points.
std::string oneDecimal(double value) {
  // Large enough for the callers here: UINT64_MAX bytes is about 1.8e13 MiB, 14 digits before the
  // point. A value too long for the buffer would give "0.0".
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  if (ec != std::errc()) return "0.0";
  return std::string(buffer, end);
}

void appendFamily(std::string& out, const CarrierStatusInputs& in) {
  if (!in.hasCarrierPlan) return;
  out += " family=";
  out += in.dualStack ? in.familyDescription : std::string("v4");
}

void appendMode(std::string& out, const std::string& mode) {
  if (mode.empty()) return;
  out += " mode=";
  out += mode;
}

}  // namespace

std::string featuresText(const FeaturesInputs& in) {
  switch (in.kind) {
    // Hybrid and protocol-2 texts return before featureError is looked at, so a rejected grant
    // shows only for a protocol-1 pool.
    case CarrierKind::Hybrid: return "draxo2,hybrid,dgram_dup";
    case CarrierKind::Draxo2Pool: return "draxo2,dgram_dup";
    case CarrierKind::None: return "";
    case CarrierKind::Draxo1Pool: break;
  }
  std::vector<std::string_view> names;
  if (in.stallSteering) names.push_back("stall_steering");
  if (in.udpRehome) names.push_back("udp_rehome");
  if (in.dnsHedge) names.push_back("dns_hedge");
  // The refusal only chooses between two names; without a request it has no effect.
  if (in.pipelinedAuthRequested) names.push_back(in.pipelinedAuthRefused ? "ssh_pipelined_auth_off" : "ssh_pipelined_auth");
  std::string out;
  for (std::string_view name : names) {
    if (!out.empty()) out += ',';
    out += name;
  }
  // Filled in before the grant note is added, so a rejected grant with no switches on reads "none
  // (grant ignored: ...)".
  if (out.empty()) out = "none";
  if (!in.featureError.empty()) out += " (grant ignored: " + in.featureError + ")";
  return out;
}

std::string hybridStatus(const HybridStatusInputs& in) {
  std::string out = in.poolStatus;
  out += " protocol=hybrid mode=" + in.currentMode;
  out += in.bulkLearned ? " bulk=learned" : " bulk=fixed";
  out += " d1_rx_mib=" + oneDecimal(static_cast<double>(in.draxo1ReceivedBytes) / kMiB);
  out += " d2_rx_mib=" + oneDecimal(static_cast<double>(in.draxo2ReceivedBytes) / kMiB);
  if (!in.classifierFields.empty()) out += " " + in.classifierFields;
  return out;
}

std::string carrierStatus(const CarrierStatusInputs& in) {
  switch (in.kind) {
    case CarrierKind::None: return "";
    // Only the nested inputs count here; the outer poolStatus and currentMode are not read.
    case CarrierKind::Hybrid: return hybridStatus(in.hybrid);
    case CarrierKind::Draxo2Pool: {
      std::string out = in.poolStatus;
      appendFamily(out, in);
      appendMode(out, in.currentMode);
      return out;
    }
    case CarrierKind::Draxo1Pool: break;
  }
  std::string out = in.poolStatus;
  out += " features=" + in.features;
  if (!in.draxo2Fallback.empty()) out += " protocol=DRAXO/1 (" + in.draxo2Fallback + ")";
  // Mode comes before family here, the reverse of the protocol-2 branch.
  appendMode(out, in.currentMode);
  appendFamily(out, in);
  // Both families print the same total: with 5 refused and both down, "refused=5" appears twice,
  // and the two must not be added up.
  if (in.v6EgressDown) out += " v6_egress=down refused=" + std::to_string(in.egressRefused);
  if (in.v4EgressDown) out += " v4_egress=down refused=" + std::to_string(in.egressRefused);
  return out;
}

// No separator is inserted, so the saver text has to start with its own space.
std::string carrierStatusLine(const CarrierStatusInputs& in, const std::string& batterySaverStatus) {
  return carrierStatus(in) + batterySaverStatus;
}

}  // namespace korvel::core::stages
