#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/models/requests/nopay_confirm_request.h"
#include "app/features/nopay/models/requests/nopay_connect_request.h"
#include "app/features/nopay/models/requests/nopay_start_request.h"
#include "app/features/nopay/models/requests/nopay_switch_request.h"

namespace korvel::app {
namespace {

std::vector<std::string> keysOf(const json::Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(NopayRequestsTest, StartBodyKeepsTheBackendsOrderAndLimits) {
  NopayStartRequest request;
  request.attemptId = "att-1";
  request.offerId = "off-1";
  request.osVersion = std::string(40, 'x');
  request.appVersion = "3.4.0-beta.with.a.long.suffix.abcdefgh+512";
  request.build = 512;
  request.installChannel = "unknown";
  request.networkType = "WIFI";
  request.lang = "de";
  request.apiVia = NopayVia::door;
  request.otherVpn = {.detected = false, .kind = "wireguard"};
  const json::Json body = request.toJson();

  EXPECT_EQ(keysOf(body), (std::vector<std::string>{"attempt_id", "offer_id", "platform", "os_version", "app_version",
                                                   "build", "install_channel", "network_type", "lang", "api_via",
                                                   "other_vpn", "price_shown", "quiz"}));
  EXPECT_EQ(body["platform"], "windows");
  EXPECT_EQ(body["os_version"], std::string(32, 'x'));
  EXPECT_EQ(body["app_version"], "3.4.0-beta.with.a.long.suffix.ab");
  EXPECT_EQ(body["network_type"], "unknown");
  EXPECT_EQ(body["api_via"], "door");
  EXPECT_TRUE(body["quiz"].is_null());
  // Not detected: the kind is null whatever the detector kept.
  EXPECT_EQ(body["other_vpn"], json::Json::parse(R"({"detected": false, "kind": null})"));
  EXPECT_EQ(body["price_shown"],
            json::Json::parse(R"({"currency": null, "one": null, "pair": null, "route": null, "trial_available": null,
                                 "pair_shown": null, "store_price_one": null, "store_price_pair": null})"));

  request.flow = NopayFlow::b;
  request.otherVpn = {.detected = true, .kind = "wireguard"};
  request.priceShown.currency = "EUR";
  request.priceShown.pairShown = true;
  const json::Json second = request.toJson();
  EXPECT_EQ(second["flow"], "B");
  EXPECT_EQ(second["other_vpn"]["kind"], "wireguard");
  EXPECT_EQ(second["price_shown"]["currency"], "EUR");
  EXPECT_EQ(second["price_shown"]["pair_shown"], true);
}

TEST(NopayRequestsTest, ConnectBodyCarriesAtMostEightProbesAndOnlyItsModesMembers) {
  NopayConnectRequest request;
  request.requestId = "r-1";
  request.mode = NopayMode::single;
  request.cid = "c-1";
  request.entryCid = "e-1";
  request.exitRank = 2;
  request.keyId = "k";
  request.publicKey = "ssh-ed25519 AAAA";
  request.port = "2222";
  json::Json body = request.toJson();
  EXPECT_EQ(keysOf(body),
            (std::vector<std::string>{"request_id", "mode", "cid", "key_id", "public_key", "n", "prepare"}));

  for (int i = 0; i < 12; ++i) request.probe.push_back({.cid = "c" + std::to_string(i), .ok = i % 2 == 0, .ms = i});
  request.mode = NopayMode::pair;
  request.localDirect = false;
  body = request.toJson();
  EXPECT_FALSE(body.contains("cid"));
  EXPECT_EQ(body["entry_cid"], "e-1");
  EXPECT_EQ(body["exit_rank"], 2);
  EXPECT_EQ(body["local_direct"], false);
  ASSERT_EQ(body["probe"].size(), 8u);
  EXPECT_EQ(body["probe"][7]["cid"], "c7");
  EXPECT_EQ(body["probe"][0], json::Json::parse(R"({"cid": "c0", "ok": true, "ms": 0, "tries": 0, "err": null})"));
  EXPECT_FALSE(body.contains("port"));
}

TEST(NopayRequestsTest, ConfirmExtendAndSwitchBodies) {
  NopayConfirmRequest confirm{.requestId = "r-1", .tunnelMs = std::nullopt, .checks = json::Json()};
  EXPECT_EQ(confirm.toJson(), json::Json::parse(R"({"request_id": "r-1", "checks": {}})"));
  confirm.tunnelMs = 840;
  confirm.checks = json::Json::parse(R"({"video": {"ok": true}})");
  EXPECT_EQ(confirm.toJson().dump(), R"({"request_id":"r-1","tunnel_ms":840,"checks":{"video":{"ok":true}}})");

  EXPECT_EQ(NopayExtendRequest{"r-2"}.toJson().dump(), R"({"request_id":"r-2","reason":"keep"})");

  NopaySwitchRequest route{.requestId = "r-3", .kind = NopaySwitchKind::route, .reason = NopaySwitchReason::checkFailed};
  route.pair = true;
  route.entryCid = "e-1";
  route.exitRank = 0;
  EXPECT_EQ(route.toJson().dump(),
            R"({"request_id":"r-3","kind":"route","reason":"check_failed","exit_rank":0,"entry_cid":"e-1","pair":true})");
}

}  // namespace
}  // namespace korvel::app
