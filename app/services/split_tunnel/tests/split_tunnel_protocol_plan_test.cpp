// The split protocol plan as a table of current protocols, rules and services, and its texts
// with their arguments.

#include "app/services/split_tunnel/split_tunnel_protocol_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/crypto/base64.h"

namespace korvel::app {
namespace {

using Json = json::Json;
using K = VPNProtocolType;
using O = SplitTunnelProtocolOutcome;
using T = RelayRuleTargetType;
using D = RelayRuleDestinationType;

const std::string kVless = "vless://64772bc5-1976-4ddb-b424-533e57af5138@203.0.113.20:443?security=tls&type=tcp#a";
const std::string kShadowsocks = "ss://Y2hhY2hhMjAtaWV0Zi1wb2x5MTMwNTpmaXh0dXJlLXNzLXBhc3MtMDE@203.0.113.30:8388#s";

// The kind serves as both id and name. The artefact name goes with the kind: client_url_txt for
// vless and client_key_txt for shadowsocks.
Json entry(const std::string& kind, const std::string& artefact, const std::string& text) {
  return Json{{"id", kind}, {"name", kind}, {"artefacts", Json{{artefact, crypto::base64Encode(crypto::asBytes(text))}}}};
}
ActiveServicePtr service(const std::string& id, Json entries) {
  return ActiveService::fromJson(
      Json{{"id", id}, {"protocol_id", entries[0]["id"]}, {"protocols", std::move(entries)}});
}
// All vless services share one link, so the cases below can tell them apart only by id and by
// place in the list.
ActiveServicePtr vless(const std::string& id) { return service(id, Json::array({entry("vless", "client_url_txt", kVless)})); }
ActiveServicePtr shadowsocks(const std::string& id) {
  return service(id, Json::array({entry("shadowsocks", "client_key_txt", kShadowsocks)}));
}
// Shadowsocks comes first and becomes the selected protocol, so a plan that merely followed the
// selection would answer shadowsocks, not vless.
ActiveServicePtr shadowsocksAndVless(const std::string& id) {
  return service(id, Json::array({entry("shadowsocks", "client_key_txt", kShadowsocks),
                                  entry("vless", "client_url_txt", kVless)}));
}
// This service has no artefacts, and its single kind is not one that can serve as an exit.
ActiveServicePtr wireGuard(const std::string& id) {
  return ActiveService::fromJson(Json{{"id", id},
                                      {"protocol_id", "wireguard"},
                                      {"protocols", Json::array({Json{{"id", "wireguard"}, {"name", "wireguard"}}})}});
}

RelayRoutingRule to(const std::string& target, const std::string& serviceId) {
  return {.target = target, .targetType = T::domain, .destinationType = D::service, .destinationServiceId = serviceId};
}
// Both the action and the destination say direct; no service is named, so any exit in the plan has
// to come from the service list.
RelayRoutingRule appDirect(const std::string& target) {
  return {.target = target, .targetType = T::app, .action = RelayRuleAction::direct, .destinationType = D::direct};
}

struct PlanCase {
  const char* name;
  std::optional<K> current;
  std::vector<RelayRoutingRule> rules;
  ActiveServiceList services;
  O outcome;
  std::optional<K> exit;
};

// A plan keeps the protocol only when no usable exit differs from the current kind, and a switch
// names the kind that differs. With service 1 on shadowsocks and service 2 on vless, both being
// exits, a current shadowsocks gives vless and a current vless gives shadowsocks. With nothing
// current there is nothing to switch from.
TEST(SplitTunnelProtocolPlanTest, KeepsSwitchesOrIsUnavailable) {
  // An exit with an unknown id and an exit of the wrong kind are treated differently. Id 9 is
  // skipped, and the plan is unavailable only if no other exit is left. A known service with
  // WireGuard alone makes the whole plan unavailable, even beside good exits. For a repeated id
  // the last service counts, so in the final case id 2 is WireGuard and not vless.
  const std::vector<PlanCase> cases = {
      {"no service rules: the first service, as current", K::vless, {}, {vless("1"), vless("2")}, O::keepsProtocol,
       K::vless},
      {"no service rules, current Draxo", K::korvelDraxo, {}, {vless("1"), vless("2")}, O::switchesProtocol, K::vless},
      {"current shadowsocks, exits shadowsocks then vless", K::shadowsocks, {to("a.test", "1"), to("b.test", "2")},
       {shadowsocks("1"), vless("2")}, O::switchesProtocol, K::vless},
      {"a service of two kinds exits with the preferred one", K::shadowsocks, {to("a.test", "1")},
       {shadowsocksAndVless("1")}, O::switchesProtocol, K::vless},
      {"nothing current never switches", std::nullopt, {to("a.test", "2")}, {shadowsocks("1"), vless("2")},
       O::keepsProtocol, K::vless},
      {"the first service leads when it is an exit", K::vless, {to("a.test", "2"), to("b.test", "1")},
       {shadowsocks("1"), vless("2")}, O::switchesProtocol, K::shadowsocks},
      {"an exit of WireGuard only, beside good ones", K::vless, {to("a.test", "1"), to("b.test", "3")},
       {vless("1"), vless("2"), wireGuard("3")}, O::unavailable, std::nullopt},
      {"the only exit is not among the services", K::vless, {to("a.test", "9")}, {vless("1")}, O::unavailable,
       std::nullopt},
      {"an exit not among the services is skipped", K::vless, {to("a.test", "9"), to("b.test", "2")},
       {vless("1"), vless("2")}, O::keepsProtocol, K::vless},
      {"no services at all", K::vless, {to("a.test", "1")}, {}, O::unavailable, std::nullopt},
      {"application rules alone make the first service the exit", K::vless, {appDirect("C:\\a\\a.exe")},
       {shadowsocks("1"), vless("2")}, O::switchesProtocol, K::shadowsocks},
      {"a later service with the same id replaces an earlier one", K::vless, {to("a.test", "2")},
       {vless("1"), vless("2"), wireGuard("2")}, O::unavailable, std::nullopt},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SplitTunnelProtocolPlan plan = planSplitTunnelProtocol(c.current, c.rules, c.services);
    // The whole plan is compared, so the current protocol must be carried through unchanged in
    // each outcome, and an unavailable plan must leave the exit empty.
    EXPECT_EQ(plan, (SplitTunnelProtocolPlan{.outcome = c.outcome, .currentProtocol = c.current, .exitProtocol = c.exit}));
  }
}

TEST(SplitTunnelProtocolPlanTest, OnlyAKindThatCannotCarryASplitCannotExclude) {
  // A plan without a current protocol has nothing that could fail to exclude, so the answer is
  // false and not an error.
  EXPECT_FALSE(SplitTunnelProtocolPlan{}.currentCannotExclude());
  // These are the same five kinds, in the same order, that the unavailable text below lists as
  // usable. Adding a kind means changing both.
  for (K kind : {K::vless, K::xray, K::v2ray, K::shadowsocks, K::outlineVpn}) {
    EXPECT_FALSE(SplitTunnelProtocolPlan{.currentProtocol = kind}.currentCannotExclude()) << toString(kind);
  }
  // vlessXhttp belongs here although plain vless can carry a split; the two are separate kinds and
  // must not be treated as one.
  for (K kind : {K::korvelDraxo, K::wireguard, K::vlessXhttp, K::socks5}) {
    EXPECT_TRUE(SplitTunnelProtocolPlan{.currentProtocol = kind}.currentCannotExclude()) << toString(kind);
  }
}

TEST(SplitTunnelProtocolPlanTest, TextsNameTheProtocols) {
  // The first table is empty, so each text is found in the second one. Its wording is made up for
  // this test, which keeps the checks independent of the shipped translations.
  const toolkit::l10n::Localizations texts(
      toolkit::l10n::Locale("en"), toolkit::l10n::Translations(), toolkit::l10n::Locale("en"),
      toolkit::l10n::Translations::parse(R"({
        "split_tunnel_exclusions_unavailable": "Needs one of: {protocols}.",
        "split_tunnel_protocol_switch_body": "From {current} to {exit}.",
        "split_tunnel_protocol_not_supported": "{current} cannot split."})"));
  EXPECT_EQ(splitTunnelUnavailableText(texts), "Needs one of: VLESS, Xray, V2Ray, Shadowsocks, Outline.");
  const SplitTunnelProtocolPlan fromDraxo{
      .outcome = O::switchesProtocol, .currentProtocol = K::korvelDraxo, .exitProtocol = K::vless};
  // The second sentence is there because the current kind cannot carry a split. From shadowsocks,
  // which can, the text further down ends after the first sentence.
  EXPECT_EQ(splitTunnelProtocolSwitchText(fromDraxo, texts),
            "From KorvelVPN DRAXO to VLESS. KorvelVPN DRAXO cannot split.");
  // The suffix brings its own leading space and is empty when it does not apply, so it can be
  // appended to the body without a condition.
  EXPECT_EQ(_notSupportedSuffix(fromDraxo, texts), " KorvelVPN DRAXO cannot split.");
  const SplitTunnelProtocolPlan fromShadowsocks{
      .outcome = O::switchesProtocol, .currentProtocol = K::shadowsocks, .exitProtocol = K::vless};
  EXPECT_EQ(splitTunnelProtocolSwitchText(fromShadowsocks, texts), "From Shadowsocks to VLESS.");
  EXPECT_EQ(_notSupportedSuffix(fromShadowsocks, texts), "");
  // The argument names have to match the placeholders {exit} and {current} in the translations;
  // renaming one side alone would break the substitution.
  const toolkit::l10n::Args args = _protocolArgs(fromShadowsocks);
  EXPECT_EQ(args.named().at("exit"), "VLESS");
  EXPECT_EQ(args.named().at("current"), "Shadowsocks");
}

}  // namespace
}  // namespace korvel::app
