// The exits of a split: which services the rules make exits, the kind and link each exit
// runs with, and the applications the rules send around the tunnel.

#include "app/services/split_tunnel/split_tunnel_exits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/crypto/base64.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using Json = json::Json;
using T = RelayRuleTargetType;
using D = RelayRuleDestinationType;

// The two vless links differ in user id, host, port and transport, so an expected link also shows
// which service entry it was taken from.
const std::string kLinkA = "vless://5b78fa2d-2612-4713-9674-ffe67faba739@203.0.113.9:443?security=tls&type=ws#a";
const std::string kLinkB = "vless://64772bc5-1976-4ddb-b424-533e57af5138@203.0.113.8:8443?security=tls&type=tcp#b";
const std::string kShadowsocks = "ss://Y2hhY2hhMjAtaWV0Zi1wb2x5MTMwNTpmaXh0dXJlLXNzLXBhc3MtMDE@203.0.113.30:8388#s";

// The link is stored as base64 text under the artefact's name, while the tests expect plain links
// back, so the code under test has to decode it.
Json entry(const std::string& kind, const std::string& artefact, const std::string& text) {
  return Json{{"id", kind}, {"name", kind}, {"artefacts", Json{{artefact, crypto::base64Encode(crypto::asBytes(text))}}}};
}
// The first entry decides protocol_id, so the order of entries matters to a test. The braced list
// is evaluated from left to right, which lets entries[0] be read before entries is moved from; the
// two members must stay in this order.
ActiveServicePtr service(const std::string& id, Json entries) {
  return ActiveService::fromJson(Json{{"id", id}, {"protocol_id", entries[0]["id"]}, {"protocols", std::move(entries)}});
}

RelayRoutingRule rule(const std::string& target, T type, D destination,
                      std::optional<std::string> serviceId = std::nullopt) {
  return {.target = target, .targetType = type, .destinationType = destination, .destinationServiceId = serviceId};
}

TEST(SplitTunnelExitsTest, ExitsAreTheRulesServicesThenTheFirstServiceForApplications) {
  const ActiveServiceList services{service("1", Json::array({entry("vless", "client_url_txt", kLinkA)})),
                                   service("2", Json::array({entry("vless", "client_url_txt", kLinkB)}))};
  // Service 2 is named twice and counts once. Service 3 is listed although it is not among the
  // services. The empty id, the application rule to 4, and the ids on the relay and direct rules
  // add nothing.
  const std::vector<RelayRoutingRule> rules{
      rule("a.test", T::domain, D::service, "2"), rule("b.test", T::domain, D::service, "2"),
      rule("10.0.0.0/8", T::ip, D::service, "3"), rule("c.test", T::domain, D::service, ""),
      rule("C:\\x.exe", T::app, D::service, "4"), rule("d.test", T::domain, D::relay, "5"),
      rule("e.test", T::domain, D::direct, "6"),
  };
  EXPECT_EQ(splitTunnelExitServiceIds(services, rules), (std::vector<std::string>{"2", "3"}));
  // The only application rule so far goes to a service and the only direct rule is for a domain,
  // so nothing qualifies.
  EXPECT_TRUE(androidExcludedPackages(rules).empty());

  std::vector<RelayRoutingRule> withApps = rules;
  // The first two targets are equal once trimmed and give one entry, and the blank one gives none.
  // The keys are Windows paths and still come back, so the function selects by rule and does not
  // filter by platform.
  withApps.push_back(rule(" C:\\a.exe ", T::app, D::direct));
  withApps.push_back(rule("C:\\a.exe", T::app, D::direct));
  withApps.push_back(rule(" ", T::app, D::direct));
  withApps.push_back(rule("C:\\b.exe", T::app, D::direct));
  // A direct application rule adds the first service, 1, after the exits named by the rules. With
  // no services, as in the next check, there is no first one to add.
  EXPECT_EQ(splitTunnelExitServiceIds(services, withApps), (std::vector<std::string>{"2", "3", "1"}));
  EXPECT_EQ(splitTunnelExitServiceIds({}, withApps), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(androidExcludedPackages(withApps), (std::vector<std::string>{"C:\\a.exe", "C:\\b.exe"}));
}

TEST(SplitTunnelExitsTest, TheExitKindAndLinkAreThoseOfThePreferredConfiguredKind) {
  struct Case {
    const char* name;
    ActiveServicePtr service;
    std::optional<VPNProtocolType> kind;
    std::optional<std::string> link;
  };
  // In the second case shadowsocks is listed first and so is the service's own protocol, yet vless
  // is chosen: the preference among exit kinds outweighs the service's selection. The WireGuard
  // service has neither a suitable kind nor a link.
  const Case cases[] = {
      {"vless", service("1", Json::array({entry("vless", "client_url_txt", kLinkA)})), VPNProtocolType::vless, kLinkA},
      {"shadowsocks and vless give vless",
       service("1", Json::array({entry("shadowsocks", "client_key_txt", kShadowsocks),
                                 entry("vless", "client_url_txt", kLinkB)})),
       VPNProtocolType::vless, kLinkB},
      {"shadowsocks", service("1", Json::array({entry("shadowsocks", "client_key_txt", kShadowsocks)})),
       VPNProtocolType::shadowsocks, kShadowsocks},
      {"none of the exit kinds",
       ActiveService::fromJson(json::parse(R"({"id":"w","protocol_id":"wireguard",
                                               "protocols":[{"id":"wireguard","name":"wireguard"}]})")
                                   .value()),
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Kind and link come from two separate calls and must describe the same entry. If they
    // disagreed, an exit would be planned as one kind and run with the link of another.
    EXPECT_EQ(splitTunnelExitProtocol(*c.service), c.kind);
    EXPECT_EQ(xrayFamilyExitUrlForService(*c.service), c.link);
  }
}

}  // namespace
}  // namespace korvel::app
