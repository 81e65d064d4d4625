// The state of one protocol of a service, by the first rule that applies.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/service_protocols/service_protocol_status.h"
#include "app/utils/testing/config_samples.h"

namespace korvel::app {
namespace {

using json::Json;
using S = ServiceProtocolStatus;
using T = VPNProtocolType;

Json wireGuardEntry() {
  return Json{{"id", "wireguard"}, {"artefacts", {{"peer1_conf", samples::base64(samples::wireGuard(""))}}}};
}

TEST(ServiceProtocolStatus, TheFirstRuleThatAppliesDecides) {
  struct Case {
    const char* name;
    Json service;
    T type;
    Json entry;
    S status;
  };
  const Json noArtefacts = Json{{"id", "wireguard"}};
  const std::vector<Case> cases = {
      {"pptp even with artefacts", Json{{"id", "1"}, {"protocols", Json::array({Json{{"id", "pptp"}, {"artefact_kinds", {"client_conf"}}}})}},
       T::pptp, Json{{"id", "pptp"}, {"artefact_kinds", {"client_conf"}}}, S::deprecated},
      {"a bundle of an unknown schema", Json{{"id", "1"}}, T::wireguard,
       Json{{"id", "wireguard"}, {"client_artifact_bundle", {{"schema_version", "9"}, {"artifacts", Json::array()}}}},
       S::updateRequired},
      {"a bundle that does not verify", Json{{"id", "1"}}, T::wireguard,
       Json{{"id", "wireguard"}, {"client_artifact_bundle", {{"schema_version", "1"}, {"artifacts", Json::array()}}}},
       S::unavailable},
      {"configured and supported here", Json{{"id", "1"}, {"protocols", Json::array({wireGuardEntry()})}}, T::wireguard,
       wireGuardEntry(), S::ready},
      {"artefacts of a kind not configured", Json{{"id", "1"}}, T::openconnect,
       Json{{"id", "openconnect"}, {"artefact_kinds", {"client_conf"}}}, S::manual},
      {"the preferred kind without artefacts yet", Json{{"id", "1"}, {"protocol_id", "wireguard"}}, T::wireguard,
       noArtefacts, S::configuring},
      {"nothing at all", Json{{"id", "1"}}, T::wireguard, noArtefacts, S::unavailable},
  };
  for (const Case& c : cases) {
    ActiveServicePtr service = ActiveService::fromJson(c.service);
    EXPECT_EQ(toString(serviceProtocolStatus(*service, c.type, ServiceProtocol::fromJson(c.entry))), toString(c.status))
        << c.name;
  }
}

}  // namespace
}  // namespace korvel::app
