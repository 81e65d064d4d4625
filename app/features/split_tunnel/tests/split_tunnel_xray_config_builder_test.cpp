// The split configuration builder and the exits of a split: the engine document made from
// resolved rules, and which services serve as exits with which link.

#include "app/features/split_tunnel/split_tunnel_xray_config_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/split_tunnel/split_tunnel_exits.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using Json = json::Json;
using T = RelayRuleTargetType;

const std::string kLinkA =
    "vless://5b78fa2d-2612-4713-9674-ffe67faba739@203.0.113.9:443?security=tls&type=ws&path=%2Fws#a";
const std::string kLinkB = "vless://64772bc5-1976-4ddb-b424-533e57af5138@203.0.113.8:8443?security=tls&type=tcp#b";

// Missing text is recorded as a failure and, like text that does not parse, gives a null document.
// EXPECT is used because a gtest ASSERT cannot leave a function that returns a value.
Json documentOf(const std::optional<std::string>& text) {
  EXPECT_TRUE(text);
  if (!text) return Json();
  json::Result<Json> parsed = json::parse(*text);
  return parsed ? parsed.value() : Json();
}

// The builder puts its fixed backend rules first. Skipping as many as it reports leaves the rules
// made from the caller's input, in their order, so the tests need not repeat the fixed ones.
Json ownRules(const Json& document) {
  const std::size_t backend = SplitTunnelXrayConfigBuilder::backendDirectRules().size();
  Json rules = Json::array();
  const Json& all = document["routing"]["rules"];
  for (std::size_t i = backend; i < all.size(); ++i) rules.push_back(all[i]);
  return rules;
}

TEST(SplitTunnelXrayConfigBuilderTest, DomainTargetsBecomeEngineMatchers) {
  // Plain names are trimmed, put in lower case and freed of a leading "*." or outer dots before
  // they get "domain:". Targets that already carry a matcher prefix keep it. A target with nothing
  // left gives an empty matcher, which the builder takes as a reason to drop the rule.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" Example.TEST ", "domain:example.test"},
      {"*.cdn.test", "domain:cdn.test"},
      {".cdn.test", "domain:cdn.test"},
      {"cdn.test...", "domain:cdn.test"},
      {"full:Exact.test", "full:exact.test"},
      {"regexp:^a.*\\.test$", "regexp:^a.*\\.test$"},
      {"geosite:netflix", "geosite:netflix"},
      {"domain:kept.test", "domain:kept.test"},
      {"...", ""},
      {"  ", ""},
  };
  for (const auto& [target, matcher] : cases) {
    EXPECT_EQ(SplitTunnelXrayConfigBuilder::domainMatcher(target), matcher) << target;
  }
}

TEST(SplitTunnelXrayConfigBuilderTest, EachDistinctLinkGetsOneOutboundAndUnreadableOnesDropTheirRules) {
  // The links come in the order A, unreadable, none, B, A. Numbers go to usable links at first
  // use, so A is exit_0, B is exit_1, and the unreadable one takes no number.
  const std::vector<ResolvedSplitTunnelRule> rules{
      {.target = "a.test", .exitLink = kLinkA},
      {.target = "broken.test", .exitLink = "vless://no-port-here"},
      {.target = " 198.51.100.0/24 ", .targetType = T::ip},
      {.target = "b.test", .exitLink = kLinkB},
      {.target = "203.0.113.0/24", .targetType = T::ip, .exitLink = kLinkA},
      {.target = " . ", .exitLink = kLinkA},  // blank: it would match every name
  };
  const Json document = documentOf(SplitTunnelXrayConfigBuilder::build(rules));
  EXPECT_EQ(document["log"], json::parse(R"({"loglevel":"warning"})").value());
  // Four of the six rules remain: broken.test and the blank target are gone. The rule without a
  // link goes to "direct", and the last one shares exit_0 with the first because both name link A.
  EXPECT_EQ(ownRules(document), json::parse(R"([
      {"type":"field","domain":["domain:a.test"],"outboundTag":"exit_0"},
      {"type":"field","ip":["198.51.100.0/24"],"outboundTag":"direct"},
      {"type":"field","domain":["domain:b.test"],"outboundTag":"exit_1"},
      {"type":"field","ip":["203.0.113.0/24"],"outboundTag":"exit_0"}])")
                                    .value());
  const Json& outbounds = document["outbounds"];
  // Two exits plus the fixed "direct" and "blackhole".
  ASSERT_EQ(outbounds.size(), 4u);
  EXPECT_EQ(outbounds[0]["tag"], "exit_0");
  EXPECT_EQ(outbounds[0]["protocol"], "vless");
  // Port and network come out of the link itself: ":443" and "type=ws".
  EXPECT_EQ(outbounds[0]["settings"]["vnext"][0]["port"], 443);
  EXPECT_EQ(outbounds[0]["streamSettings"]["network"], "ws");
  EXPECT_EQ(outbounds[1]["tag"], "exit_1");
  EXPECT_EQ(outbounds[1]["settings"]["vnext"][0]["address"], "203.0.113.8");
  EXPECT_EQ(outbounds[2]["tag"], "direct");
  EXPECT_EQ(outbounds[3]["tag"], "blackhole");
}

TEST(SplitTunnelXrayConfigBuilderTest, TheDefaultExitLeadsTheOutbounds) {
  // Link B is used by the first rule, yet A is numbered first because it is passed as the default
  // exit. B then becomes exit_1.
  const Json document = documentOf(SplitTunnelXrayConfigBuilder::build({{.target = "b.test", .exitLink = kLinkB},
                                                                         {.target = "a.test", .exitLink = kLinkA}},
                                                                        kLinkA));
  EXPECT_EQ(document["outbounds"][0]["tag"], "exit_0");
  EXPECT_EQ(document["outbounds"][0]["settings"]["vnext"][0]["address"], "203.0.113.9");
  EXPECT_EQ(document["outbounds"].size(), 4u) << "the default exit's link is not made twice";
  // Index 1 is the a.test rule, which reuses the default exit's outbound.
  EXPECT_EQ(ownRules(document)[1]["outboundTag"], "exit_0");
  // The fallback alone: only the default exit and the fixed outbounds.
  const Json fallback = documentOf(SplitTunnelXrayConfigBuilder::build({}, kLinkB));
  // exit_0 for link B, then "direct" and "blackhole".
  EXPECT_EQ(fallback["outbounds"].size(), 3u);
  EXPECT_TRUE(ownRules(fallback).empty());
}

TEST(SplitTunnelXrayConfigBuilderTest, NoExitMeansNoDocument) {
  EXPECT_FALSE(SplitTunnelXrayConfigBuilder::build({}));
  // Rules that all go direct need no engine document, so the result is empty although the targets
  // are valid.
  EXPECT_FALSE(SplitTunnelXrayConfigBuilder::build({{.target = "a.test"}, {.target = "10.0.0.0/8", .targetType = T::ip}}));
  EXPECT_FALSE(SplitTunnelXrayConfigBuilder::build({{.target = "a.test", .exitLink = "trojan://"}}));
  // A default exit that cannot be read counts as no exit at all.
  EXPECT_FALSE(SplitTunnelXrayConfigBuilder::build({}, std::string("not a link")));
}

// Builds a service with one protocol entry. entryId is also the protocol_id, so the service's
// chosen protocol is the entry that holds the artefact. The text is stored as base64, and the exit
// link is expected back in plain form.
ActiveServicePtr serviceWith(const std::string& id, const std::string& entryId, const std::string& artefact,
                             const std::string& text) {
  const std::string encoded = crypto::base64Encode(crypto::asBytes(text));
  Json entry{{"id", entryId}, {"name", entryId}, {"artefacts", Json{{artefact, encoded}}}};
  return ActiveService::fromJson(Json{{"id", id}, {"protocol_id", entryId}, {"protocols", Json::array({entry})}});
}

RelayRoutingRule rule(const std::string& target, T type, RelayRuleDestinationType destination,
                      std::optional<std::string> serviceId = std::nullopt) {
  return {.target = target, .targetType = type, .destinationType = destination, .destinationServiceId = serviceId};
}

TEST(SplitTunnelExitsTest, ExitsAreTheRulesServicesThenTheFirstServiceForApplications) {
  using D = RelayRuleDestinationType;
  const ActiveServiceList services{serviceWith("s1", "vless", "client_url_txt", kLinkA),
                                   serviceWith("s2", "vless", "client_url_txt", kLinkB)};
  // s2 is named twice but listed once, and s3 is listed although no such service is in the list.
  // An empty id, an application rule with a service destination (s4) and a relay destination (s5)
  // add nothing.
  const std::vector<RelayRoutingRule> rules{
      rule("a.test", T::domain, D::service, "s2"), rule("b.test", T::domain, D::service, "s2"),
      rule("10.0.0.0/8", T::ip, D::service, "s3"), rule("c.test", T::domain, D::service, ""),
      rule("C:\\x.exe", T::app, D::service, "s4"), rule("d.test", T::domain, D::relay, "s5"),
  };
  EXPECT_EQ(splitTunnelExitServiceIds(services, rules), (std::vector<std::string>{"s2", "s3"}));
  std::vector<RelayRoutingRule> withApps = rules;
  // Direct application rules bring in the first service, s1, after the exits named by rules. The
  // blank target is ignored, and the two spellings of a.exe are one program after trimming.
  withApps.push_back(rule(" C:\\a.exe ", T::app, D::direct));
  withApps.push_back(rule("C:\\a.exe", T::app, D::direct));
  withApps.push_back(rule(" ", T::app, D::direct));
  EXPECT_EQ(splitTunnelExitServiceIds(services, withApps), (std::vector<std::string>{"s2", "s3", "s1"}));
  // With no services there is no first one to add, so only the ids named by rules remain.
  EXPECT_EQ(splitTunnelExitServiceIds({}, withApps), (std::vector<std::string>{"s2", "s3"}));
  // C:\x.exe is absent because its rule points to a service, not to direct.
  EXPECT_EQ(androidExcludedPackages(withApps), (std::vector<std::string>{"C:\\a.exe"}));
}

TEST(SplitTunnelExitsTest, TheExitLinkIsThePreferredProxyKindsConfiguration) {
  const ActiveServicePtr vless = serviceWith("s1", "vless", "client_url_txt", kLinkA);
  EXPECT_EQ(xrayFamilyExitUrlForService(*vless), kLinkA);
  EXPECT_EQ(splitTunnelExitKind(*vless), VPNProtocolType::vless);
  // A service that offers only WireGuard has neither an exit link nor an exit kind.
  const ActiveServicePtr wireGuardOnly = ActiveService::fromJson(
      json::parse(R"({"id":"w","protocol_id":"wireguard","protocols":[{"id":"wireguard","name":"wireguard"}]})")
          .value());
  EXPECT_FALSE(xrayFamilyExitUrlForService(*wireGuardOnly));
  EXPECT_FALSE(splitTunnelExitKind(*wireGuardOnly));
}

}  // namespace
}  // namespace korvel::app
