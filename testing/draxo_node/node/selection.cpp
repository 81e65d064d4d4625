/*
 * Builds the node's selection in one pass: features first, then the client's requirements checked
 * against them, then the numeric limits, and last the validity of the whole. Nothing is kept
 * between calls, so the result depends only on the arguments.
 */
#include "testing/draxo_node/node/selection.h"

#include "native/draxo/core/wire/code.h"

#include <algorithm>
#include <array>

namespace korvel::testing::draxo_node {

namespace draxo = core::draxo;

bool nodeServesFeature(std::string_view name, bool resumable) {
  // Kept out of the table because the answer varies by call, not by build.
  if (name == draxo::kFeatureCarrierResume) return resumable;
  static constexpr std::array<std::string_view, 6> kServed = {
      draxo::kFeatureTCP,         draxo::kFeatureUDP,      draxo::kFeatureIPv6,
      draxo::kFeatureRoutedICMP, draxo::kFeatureExitHint, draxo::kFeatureInitialCredit64K};
  return std::find(kServed.begin(), kServed.end(), name) != kServed.end();
}

runtime::Result<draxo::Limits> selectLimits(const draxo::Limits& offer, const NodeSettings& settings,
                                            const std::string& sessionId, bool resumable) {
  draxo::Limits selection;
  selection.RoutingRevision = offer.RoutingRevision;
  selection.Protocol = std::string(draxo::kProtocolName);
  selection.Major = draxo::kProtocolMajor;
  selection.Minor = 0;
  for (const auto& feature : offer.Features) {
    if (nodeServesFeature(feature, resumable) && draxo::contains(settings.features, feature)) {
      selection.Features.push_back(feature);
    }
  }
  // Checked against the selection, not the offer, so a required feature also fails when the
  // settings leave it out or the client did not list it as offered.
  for (const auto& required : offer.RequiredFeatures) {
    if (!draxo::contains(selection.Features, required)) {
      return draxo::codeErrorWithText(draxo::FeatureUnsupported, "node does not serve required feature " + required);
    }
  }
  // A cap of 0 means no cap: 65536 offered stays 65536 under 0 and becomes 16384 under 16384.
  auto capped = [](std::uint32_t offered, std::uint32_t cap) { return cap == 0 ? offered : std::min(offered, cap); };
  selection.MaxPayload = capped(offer.MaxPayload, settings.maxPayload);
  selection.MaxTCPData = capped(offer.MaxTCPData, settings.maxTCPData);
  selection.MaxDatagram = capped(offer.MaxDatagram, settings.maxDatagram);
  selection.MaxFlows = capped(offer.MaxFlows, settings.maxFlows);
  selection.ConnectionWindow = capped(offer.ConnectionWindow, settings.connectionWindow);
  selection.StreamWindow = capped(offer.StreamWindow, settings.streamWindow);
  selection.MaxStreamWindow = capped(offer.MaxStreamWindow, settings.maxStreamWindow);
  selection.SessionID = sessionId;
  selection.UDPIdleMS = settings.udpIdleMs;
  selection.IdlePingMS = settings.idlePingMs;
  // Each limit was capped on its own, so their combination is checked only here.
  if (auto err = selection.Validate(true)) return err;
  return selection;
}

}  // namespace korvel::testing::draxo_node
