#include <gtest/gtest.h>

#include <string>

#include "app/utils/testing/config_samples.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {
namespace {

using T = VPNProtocolType;
using Kinds = std::vector<VPNProtocolType>;
using F = VPNProtocolFactory;
using json::Json;
namespace channels = toolkit::channels;

ActiveServicePtr service(const Json& j) { return ActiveService::fromJson(j); }
ActiveServicePtr service(const char* text) { return ActiveService::fromJson(json::parse(text).value()); }

const std::string kDescriptor = R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true})";

// A full-form service with the given protocol entries.
Json fullService(Json protocols, Json extra = Json::object()) {
  Json s{{"id", "svc"}, {"protocols", std::move(protocols)}};
  for (const auto& [key, value] : extra.items()) s[key] = value;
  return s;
}

Json flatEntry(const char* id, Json artefacts) { return Json{{"id", id}, {"artefacts", std::move(artefacts)}}; }

TEST(ProtocolsOfService, TheDisplayOrderOfAllNineteenKinds) {
  const Kinds all(allVpnProtocolTypes().begin(), allVpnProtocolTypes().end());
  const Kinds want{T::korvelDraxo, T::korvel,      T::hysteria, T::ikev2Ipsec, T::strongswan, T::lightway, T::openconnect,
                   T::openvpn,     T::outlineVpn,  T::pptp,     T::shadowsocks, T::socks5,    T::softether, T::trustTunnel,
                   T::v2ray,       T::vless,       T::vlessXhttp, T::wireguard, T::xray};
  EXPECT_EQ(F::sortProtocolsForDisplay(all), want);
  EXPECT_EQ(F::sortProtocolsForDisplay(Kinds(want.rbegin(), want.rend())), want);
  EXPECT_EQ(F::compareProtocolsForDisplay(T::korvel, T::hysteria), -1);
  EXPECT_EQ(F::compareProtocolsForDisplay(T::hysteria, T::korvel), 1);
  EXPECT_EQ(F::compareProtocolsForDisplay(T::xray, T::xray), 0);
  EXPECT_EQ(F::compareProtocolsForDisplay(T::xray, T::korvelDraxo), 1);
}

TEST(ProtocolsOfService, DeclaredKindsOnceInDisplayOrder) {
  const ActiveServicePtr s = service(R"({
    "id": "s1", "config_base64": "W0ludGVyZmFjZV0=", "selected_protocol_id": "ss", "protocol_id": "wg",
    "protocols": [{"id": "korvel-draxo"}, {"id": "vless"}, {"id": "nonsense"}, {"name": "xray"}, "wireguard"]})");
  EXPECT_EQ(F::declaredProtocolsForService(*s), (Kinds{T::korvelDraxo, T::shadowsocks, T::vless, T::wireguard, T::xray}));

  const ActiveServicePtr free = service(R"({"id": "free:1", "tier": "free", "protocol_id": "wg",
    "protocols": [{"id": "korvel-draxo"}]})");
  EXPECT_EQ(F::declaredProtocolsForService(*free), Kinds{T::korvelDraxo});
}

TEST(ProtocolsOfService, SummaryForm) {
  struct Case {
    const char* name;
    const char* protocols;
    Kinds configured;
  };
  const Case cases[] = {
      {"a korvel entry with only peer0_conf", R"([{"id":"korvel","artefact_kinds":["peer0_conf"]}])", {T::korvel}},
      {"a vless entry with only the XHTTP link", R"([{"id":"vless","artefact_kinds":["xhttp_client_url_txt"]}])",
       {T::vlessXhttp}},
      {"a vless entry with both links", R"([{"id":"vless","artefact_kinds":["client_url_txt","xhttp_client_url_txt"]}])",
       {T::vless, T::vlessXhttp}},
      {"flat keys count too", R"([{"id":"openvpn","artefacts":{"client_ovpn":"eA=="}}])", {T::openvpn}},
      {"a SoftEther profile", R"([{"id":"softether","artefact_kinds":["office_ovpn"]}])", {T::softether}},
      {"lightway needs its CA", R"([{"id":"lightway","artefact_kinds":["client_yaml"]}])", {}},
      {"lightway with its CA", R"([{"id":"lightway","artefact_kinds":["client_yaml","ca_crt"]}])", {T::lightway}},
      {"an entry of unknown kind", R"([{"id":"carrier-pigeon","artefact_kinds":["config_json"]}])", {}},
      {"a wireguard entry without a profile kind", R"([{"id":"wireguard","artefact_kinds":["peer_png"]}])", {}},
      {"the generic kinds of hysteria", R"([{"id":"hysteria","artefact_kinds":["client_yaml"]}])", {T::hysteria}},
  };
  for (const Case& c : cases) {
    Json s = fullService(json::parse(c.protocols).value(), Json{{"configuration_summary", true}});
    EXPECT_EQ(F::configuredProtocolsForService(*service(s)), c.configured) << c.name;
  }
}

TEST(ProtocolsOfService, FullFormExtractsEveryConfiguration) {
  // The legacy profile alone.
  const Json legacyValid = fullService(Json::array(), Json{{"config_base64", samples::base64(samples::wireGuard())}});
  EXPECT_EQ(F::configuredProtocolsForService(*service(legacyValid)), Kinds{T::wireguard});
  const Json legacyInvalid = fullService(Json::array(), Json{{"config_base64", samples::base64("[Interface]\n")}});
  EXPECT_TRUE(F::configuredProtocolsForService(*service(legacyInvalid)).empty());
  EXPECT_EQ(F::declaredProtocolsForService(*service(legacyInvalid)), Kinds{T::wireguard});
  EXPECT_FALSE(F::hasAnyConfiguredProtocol(*service(legacyInvalid)));

  // Every entry checked: a bad WireGuard profile does not count, a good korvel one does.
  const Json mixed = fullService(Json::array(
      {flatEntry("wireguard", {{"peer1_conf", samples::base64("[Interface]\nPrivateKey = x\n")}}),
       flatEntry("korvel", {{"peer1_conf", samples::base64(samples::korvel())}}),
       flatEntry("openvpn", {{"client_ovpn", samples::base64(samples::openVpn())}}),
       flatEntry("korvel-draxo", {{"config_json", samples::base64(kDescriptor)}}),
       flatEntry("hysteria", {{"client_yaml", samples::base64("server: h.test:443")}})}));
  EXPECT_EQ(F::configuredProtocolsForService(*service(mixed)),
            (Kinds{T::korvelDraxo, T::korvel, T::hysteria, T::openvpn}));
  EXPECT_TRUE(F::hasAnyConfiguredProtocol(*service(mixed)));
}

TEST(ProtocolsOfService, SharedFreeAndCompanyServicesOfferOnlyDraxo) {
  const Json entries = Json::array({flatEntry("wireguard", {{"peer1_conf", samples::base64(samples::wireGuard())}}),
                                    flatEntry("korvel-draxo", {{"config_json", samples::base64(kDescriptor)}})});
  EXPECT_EQ(F::configuredProtocolsForService(*service(fullService(entries))), (Kinds{T::korvelDraxo, T::wireguard}));
  for (const Json& extra : {Json{{"service_tier", "shared"}}, Json{{"vpn_tier", "free"}}, Json{{"access", "corporate"}},
                            Json{{"corporate_organization_id", "org-1"}}}) {
    EXPECT_EQ(F::configuredProtocolsForService(*service(fullService(entries, extra))), Kinds{T::korvelDraxo}) << extra.dump();
    EXPECT_EQ(F::availableProtocolsForService(*service(fullService(entries, extra))), Kinds{T::korvelDraxo});
  }
}

TEST(ProtocolsOfService, PreferredProtocolOfAService) {
  EXPECT_EQ(F::servicePreferredProtocol(*service(R"({"id":"a","selected_protocol_id":"teleport","protocol_id":"wg"})")),
            T::wireguard);
  EXPECT_EQ(F::servicePreferredProtocol(*service(R"({"id":"a","selected_protocol_id":" hy2 ","protocol_id":"wg"})")),
            T::hysteria);
  EXPECT_EQ(F::servicePreferredProtocol(*service(R"({"id":"a","selected_protocol_id":"  "})")), std::nullopt);
}

class ResolveProtocolTest : public testing::AppLoopTest {
 protected:
  ResolveProtocolTest() {
    auto pair = channels::BinaryMessenger::linkedPair(executor);
    runner = std::move(pair.first);
    app = std::move(pair.second);
    DraxoVPNProtocol::configure({app.get(), &clock});
  }
  ~ResolveProtocolTest() override { DraxoVPNProtocol::configure({}); }

  static ActiveServicePtr summaryOf(const char* protocols) {
    return service(fullService(json::parse(protocols).value(), Json{{"configuration_summary", true}}));
  }

  std::unique_ptr<channels::BinaryMessenger> runner;
  std::unique_ptr<channels::BinaryMessenger> app;
  std::unique_ptr<channels::MethodChannel> channel;
};

TEST_F(ResolveProtocolTest, TheAskedKindOrTheFallbackOrder) {
  const ActiveServicePtr many = summaryOf(R"([{"id":"korvel-draxo","artefact_kinds":["config_json"]},
    {"id":"wireguard","artefact_kinds":["peer1_conf"]},{"id":"openvpn","artefact_kinds":["client_ovpn"]},
    {"id":"ikev2","artefact_kinds":["credentials_json"]}])");
  EXPECT_EQ(F::availableProtocolsForService(*many), (Kinds{T::korvelDraxo, T::openvpn, T::wireguard}));
  EXPECT_EQ(F::resolvePreferredProtocol(*many, T::openvpn), T::openvpn);
  EXPECT_EQ(F::resolvePreferredProtocol(*many, T::korvelDraxo), T::korvelDraxo);
  EXPECT_EQ(F::resolvePreferredProtocol(*many, T::ikev2Ipsec), T::wireguard) << "configured, but it cannot run here";
  EXPECT_EQ(F::resolvePreferredProtocol(*many, T::xray), T::wireguard);

  const ActiveServicePtr hysteriaAndSoftEther = summaryOf(
      R"([{"id":"softether","artefact_kinds":["a_ovpn"]},{"id":"hysteria","artefact_kinds":["client_url_txt"]}])");
  EXPECT_EQ(F::resolvePreferredProtocol(*hysteriaAndSoftEther, T::wireguard), T::hysteria);
  EXPECT_EQ(F::resolvePreferredProtocol(*summaryOf("[]"), T::wireguard), std::nullopt);
}

TEST_F(ResolveProtocolTest, AMissingDraxoEngineMovesTheChoiceOn) {
  const ActiveServicePtr s = summaryOf(
      R"([{"id":"korvel-draxo","artefact_kinds":["config_json"]},{"id":"wireguard","artefact_kinds":["peer1_conf"]}])");
  channel = std::make_unique<channels::MethodChannel>(DraxoVPNProtocol::kChannel, *runner);
  channel->setMethodCallHandler(
      [](channels::MethodCall, channels::MethodResult result) { result.success(std::string("odd")); });
  EXPECT_FALSE(await(DraxoVPNProtocol::nativeAvailable()));
  ASSERT_TRUE(DraxoVPNProtocol::nativeMissing());
  EXPECT_EQ(F::configuredProtocolsForService(*s), (Kinds{T::korvelDraxo, T::wireguard}));
  EXPECT_EQ(F::availableProtocolsForService(*s), Kinds{T::wireguard});
  EXPECT_EQ(F::resolvePreferredProtocol(*s, T::korvelDraxo), T::wireguard);
}

}  // namespace
}  // namespace korvel::app
