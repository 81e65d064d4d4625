// The split-tunnel connect against the fake runner on virtual time: the engine document that
// reaches the runner, the failure reasons and their event, the controller's state after a
// split, and the refusals of application rules this device cannot honour and of exit links
// the parser cannot read.

#include "app/services/connection/my_vpn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/services/connection/split/split_connect_codes.h"
#include "app/services/connection/split/split_connect_texts.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/split_tunnel/split_tunnel_xray_config_builder.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::app {
namespace {

using Json = json::Json;
using Reply = korvel::testing::fakes::Reply;
using toolkit::async::Future;

const std::string kLinkA =
    "vless://5b78fa2d-2612-4713-9674-ffe67faba739@203.0.113.9:443?security=tls&type=ws&path=%2Fws#a";
const std::string kLinkB = "vless://64772bc5-1976-4ddb-b424-533e57af5138@203.0.113.8:8443?security=tls&type=tcp#b";

// Tests also take this rule as a base and overwrite one field, such as the target type for an
// application rule or the destination type for a relay rule.
RelayRoutingRule domainTo(const std::string& target, const std::string& serviceId) {
  return {.target = target,
          .targetType = RelayRuleTargetType::domain,
          .destinationType = RelayRuleDestinationType::service,
          .destinationServiceId = serviceId};
}
// No destination service is set, so the connect resolves such a rule without an exit link.
RelayRoutingRule direct(const std::string& target, RelayRuleTargetType type) {
  return {.target = target,
          .targetType = type,
          .action = RelayRuleAction::direct,
          .destinationType = RelayRuleDestinationType::direct};
}

// Gives the tests services built from links, and reads back the two things a split leaves outside
// the controller's state: the document sent to the runner and the failure events in the log.
class SplitConnectTest : public testing::ControllerTest {
 protected:
  SplitConnectTest() { prefs = await(Preferences::getInstance()); }

  // A full service offering VLESS with the link.
  static ActiveServicePtr vlessService(const std::string& id, const std::string& link) {
    // The link is stored in base64 under client_url_txt. There is no configuration_summary key, so
    // the connect reads the link from the service itself and downloads nothing.
    Json entry{{"id", "vless"}, {"name", "vless"}, {"artefacts", Json{{"client_url_txt", testing::base64Of(link)}}}};
    return ActiveService::fromJson(Json{{"id", id}, {"protocol_id", "vless"}, {"protocols", Json::array({entry})}});
  }

  // Reads the events from the log, where they pile up over a test; a test that fails more than one
  // connect clears the log in between to count them separately.
  std::vector<std::string> failureEvents() const {
    std::vector<std::string> out;
    for (const std::string& line : logs.formatted()) {
      if (line.starts_with("[connection_events] split_connect_failed")) out.push_back(line);
    }
    return out;
  }

  // The engine document of the latest "connect" on the runner's VPN channel.
  Json sentDocument() const {
    // With several connects in a test this is the document of the last one. Without any, or when
    // the text does not parse, the result is a null document, which the callers' expectations then
    // reject.
    const auto* call = runner.vpn.lastCall("connect");
    if (call == nullptr) return Json();
    EXPECT_EQ(call->text("protocol"), "xray");
    json::Result<Json> parsed = json::parse(call->text("config"));
    return parsed ? parsed.value() : Json();
  }

  std::shared_ptr<Preferences> prefs;
};

// The routing rules after those that keep the backend direct.
Json ownRules(const Json& document) {
  // The number of backend rules is asked of the builder rather than written down, so a change to
  // the backend's hosts does not shift the rules the tests compare.
  const std::size_t backend = SplitTunnelXrayConfigBuilder::controlPlaneRules().size();
  Json rules = Json::array();
  const Json& all = document["routing"]["rules"];
  for (std::size_t i = backend; i < all.size(); ++i) rules.push_back(all[i]);
  return rules;
}

// Follows one successful split from its rules to the runner's document, and then checks what it
// leaves in the controller's state, the preferences and the log.
TEST_F(SplitConnectTest, TheRunnerGetsOneOutboundPerExitAndARouteForEveryUsableRule) {
  // A service is remembered as the desired state first, so that there is something for the
  // successful split to forget. The assertion below makes sure it was stored; otherwise the later
  // check that the key is gone would prove nothing.
  await(VpnDesiredState::remember("s0", VPNProtocolType::wireguard, [] { return true; }));
  ASSERT_TRUE(prefs->containsKey(VpnDesiredState::kServiceIdKey));
  // Read before the connect, so that the later comparison with revision + 1 shows the split raised
  // it exactly once.
  const int revision = MyVPN::connectionRevision().value();
  const ActiveServiceList services{vlessService("s1", kLinkA), vlessService("s2", kLinkB)};
  const std::vector<RelayRoutingRule> rules{
      domainTo("*.Video.Test.", "s2"),
      direct("10.1.0.0/16", RelayRuleTargetType::ip),
      domainTo("news.test", "s1"),
      domainTo("lost.test", "s9"),  // not among the services: left out
      domainTo("full:cdn.video.test", "s2"),  // no valid target: left out
      domainTo("https://Shop.Test:8443/", "s1"),
  };

  ASSERT_TRUE(await(MyVPN::connectSplitTunnel(services, rules)))
      << (MyVPN::state().lastConnectResult ? toString(*MyVPN::state().lastConnectResult) : "no result");
  // The connect does not wait for its writes to the preferences, so they are run to their end
  // before the keys are checked below.
  executor.runUntilIdle();

  const Json document = sentDocument();
  ASSERT_TRUE(document.is_object());
  const Json& outbounds = document["outbounds"];
  // Four outbounds: one for each of the two exits, although s1 is named by two usable rules, and
  // then direct and blackhole.
  ASSERT_EQ(outbounds.size(), 4u) << outbounds.dump();
  // Exits are numbered by their first use in the rules, not by their place in the services list:
  // the first rule names s2, so s2 gets exit_0 and s1 gets exit_1.
  EXPECT_EQ(outbounds[0]["tag"], "exit_0");
  EXPECT_EQ(outbounds[0]["settings"]["vnext"][0]["address"], "203.0.113.8");
  EXPECT_EQ(outbounds[1]["tag"], "exit_1");
  EXPECT_EQ(outbounds[1]["settings"]["vnext"][0]["address"], "203.0.113.9");
  EXPECT_EQ(outbounds[2], json::parse(R"({"tag":"direct","protocol":"freedom","settings":{}})").value());
  EXPECT_EQ(outbounds[3], json::parse(R"({"tag":"blackhole","protocol":"blackhole","settings":{}})").value());
  EXPECT_EQ(document["routing"]["domainStrategy"], "AsIs");
  // The routes keep the order of the rules. Xray takes the first rule that matches, so a changed
  // order could send the same traffic elsewhere.
  EXPECT_EQ(ownRules(document), json::parse(R"([
      {"type":"field","domain":["domain:video.test"],"outboundTag":"exit_0"},
      {"type":"field","ip":["10.1.0.0/16"],"outboundTag":"direct"},
      {"type":"field","domain":["domain:news.test"],"outboundTag":"exit_1"},
      {"type":"field","domain":["domain:shop.test"],"outboundTag":"exit_1"}])")
                                        .value());
  // The backend's API hosts stay direct.
  const Json& backend = document["routing"]["rules"][0];
  EXPECT_EQ(backend["outboundTag"], "direct");
  EXPECT_NE(std::find(backend["domain"].begin(), backend["domain"].end(), "domain:api.korvelvpn.test"),
            backend["domain"].end())
      << backend.dump();

  // A split tunnel belongs to no service.
  EXPECT_TRUE(MyVPN::state().splitTunnelActive);
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  ASSERT_TRUE(MyVPN::state().activeProtocol);
  EXPECT_EQ(MyVPN::state().activeProtocol->type(), VPNProtocolType::xray);
  // The start step sets this just before it calls the driver, so it shows that the start's turn
  // came.
  EXPECT_EQ(MyVPN::state()._selectedProtocol, VPNProtocolType::xray);
  EXPECT_EQ(MyVPN::state().lastConnectResult->reason, ConnectResultReason::success);
  EXPECT_EQ(MyVPN::connectionRevision().value(), revision + 1);
  // The desired state is forgotten only after a start that succeeded; a failed split leaves it as
  // it was.
  EXPECT_FALSE(prefs->containsKey(VpnDesiredState::kServiceIdKey)) << "the desired state is forgotten";
  EXPECT_FALSE(prefs->containsKey(MyVPN::kActiveServiceIdKey));
  EXPECT_TRUE(failureEvents().empty());
  EXPECT_TRUE(traced("connectSplitTunnel: xray result=started"));
  // One and not two: the rule for s9 has a valid target and is dropped later, when its service is
  // not found, which this count does not include.
  EXPECT_TRUE(traced("connectSplitTunnel: left out 1 rule(s) whose target is not valid"));

  // No service's tunnel runs, so a reconnect of any of them leaves the split alone.
  EXPECT_FALSE(await(MyVPN::reconnectIfActive("s1")));
  // Even a forced reconnect must do nothing here, because activeServiceId is none and so matches
  // neither service.
  EXPECT_FALSE(await(MyVPN::reconnectIfActive("s2", {.forceReconnect = true})));
  executor.runUntilIdle();
  EXPECT_TRUE(MyVPN::state().splitTunnelActive);
  // No disconnect and still a single connect show that the two reconnect calls above never reached
  // the runner.
  EXPECT_EQ(runner.vpn.callCount("disconnect"), 0u);
  EXPECT_EQ(runner.vpn.callCount("connect"), 1u);
  EXPECT_EQ(await(MyVPN::status()), ConnectionStatus::connected);
}

// A full service offering one kind with the client link as the artefact.
ActiveServicePtr linkService(const std::string& id, const std::string& kind, const std::string& artefact,
                             const std::string& link) {
  // The artefact's name is a parameter because the kinds store their link under different names:
  // client_key_txt for the Shadowsocks service below, client_url_txt for the others.
  Json entry{{"id", kind}, {"name", kind}, {"artefacts", Json{{artefact, testing::base64Of(link)}}}};
  return ActiveService::fromJson(Json{{"id", id}, {"protocol_id", kind}, {"protocols", Json::array({entry})}});
}

// Compares the whole document, not chosen fields, so an unexpected key or a lost setting in any of
// the four link kinds fails the test.
TEST_F(SplitConnectTest, TheRunnerGetsTheDocumentOfEveryLinkKind) {
  // The port is text in this link and must come out as the number 443 in the document; likewise
  // the alpn text "h2" becomes a list with one entry.
  const std::string vmess =
      "vmess://" + testing::base64Of(R"({"add":"198.51.100.3","port":"443","id":"b61242da-cd70-40b1-ae9c-bd8919c92198",)"
                                     R"("net":"grpc","path":"svc",)"
                                     R"("tls":"tls","sni":"g.test","alpn":"h2"})");
  // The password is percent-encoded, so p%40ss%3Aword must reach the document as p@ss:word. The
  // sni differs from the host, which shows that serverName is taken from it and not from the
  // address.
  const std::string trojan = "trojan://p%40ss%3Aword@trojan.example.test:443?sni=t.example.test#name";
  const std::string shadowsocks =
      "ss://Y2hhY2hhMjAtaWV0Zi1wb2x5MTMwNTpmaXh0dXJlLXNzLXBhc3MtMDE@203.0.113.30:8388#Helsinki%20Shadowsocks";
  // The list order differs from the order of use on purpose. The rules first name the services as
  // 2, 1, 4, 3, which makes vmess exit_0, vless exit_1, Shadowsocks exit_2 and trojan exit_3.
  const ActiveServiceList services{
      linkService("1", "vless", "client_url_txt", kLinkB), linkService("2", "v2ray", "client_url_txt", vmess),
      linkService("3", "xray", "client_url_txt", trojan), linkService("4", "shadowsocks", "client_key_txt", shadowsocks)};
  // Only a rule whose destination is a service gets an exit link, so this relay rule is resolved
  // without one and its domain is expected to go direct.
  RelayRoutingRule throughRelay = domainTo("relay.test", "");
  throughRelay.destinationType = RelayRuleDestinationType::relay;
  const std::vector<RelayRoutingRule> rules{
      domainTo("*.Video.Test.", "2"),
      direct("10.1.0.0/16", RelayRuleTargetType::ip),
      domainTo("news.test", "1"),
      domainTo("cdn.video.test", "2"),
      throughRelay,
      {.target = "203.0.113.77/24", .targetType = RelayRuleTargetType::ip,
       .destinationType = RelayRuleDestinationType::service, .destinationServiceId = "4"},
      domainTo("mail.test", "3"),
      domainTo("gone.test", "9"),
  };
  ASSERT_TRUE(await(MyVPN::connectSplitTunnel(services, rules)))
      << (MyVPN::state().lastConnectResult ? toString(*MyVPN::state().lastConnectResult) : "no result");

  Json routing = Json::array();
  // The backend's rules stand before the user's, so that with first-match routing no user rule can
  // capture the backend's traffic.
  for (Json& rule : SplitTunnelXrayConfigBuilder::controlPlaneRules()) routing.push_back(std::move(rule));
  const Json ownRouting = json::parse(R"([
      {"type":"field","domain":["domain:video.test"],"outboundTag":"exit_0"},
      {"type":"field","ip":["10.1.0.0/16"],"outboundTag":"direct"},
      {"type":"field","domain":["domain:news.test"],"outboundTag":"exit_1"},
      {"type":"field","domain":["domain:cdn.video.test"],"outboundTag":"exit_0"},
      {"type":"field","domain":["domain:relay.test"],"outboundTag":"direct"},
      {"type":"field","ip":["203.0.113.0/24"],"outboundTag":"exit_2"},
      {"type":"field","domain":["domain:mail.test"],"outboundTag":"exit_3"}])")
                              .value();
  for (const Json& rule : ownRouting) routing.push_back(rule);
  Json golden = json::parse(R"({
    "log":{"loglevel":"warning"},
    "outbounds":[
      {"tag":"exit_0","protocol":"vmess","settings":{"vnext":[{"address":"198.51.100.3","port":443,"users":[
        {"id":"b61242da-cd70-40b1-ae9c-bd8919c92198","alterId":0,"security":"auto"}]}]},
        "streamSettings":{"network":"grpc","security":"tls",
        "tlsSettings":{"serverName":"g.test","alpn":["h2"]},"grpcSettings":{"serviceName":"svc","multiMode":false}}},
      {"tag":"exit_1","protocol":"vless","settings":{"vnext":[{"address":"203.0.113.8","port":8443,"users":[
        {"id":"64772bc5-1976-4ddb-b424-533e57af5138","encryption":"none"}]}]},
        "streamSettings":{"network":"tcp","security":"tls","tlsSettings":{}}},
      {"tag":"exit_2","protocol":"shadowsocks","settings":{"servers":[{"address":"203.0.113.30","port":8388,
        "method":"chacha20-ietf-poly1305","password":"fixture-ss-pass-01"}]}},
      {"tag":"exit_3","protocol":"trojan","settings":{"servers":[{"address":"trojan.example.test","port":443,
        "password":"p@ss:word"}]},"streamSettings":{"network":"tcp","security":"tls",
        "tlsSettings":{"serverName":"t.example.test"}}},
      {"tag":"direct","protocol":"freedom","settings":{}},
      {"tag":"blackhole","protocol":"blackhole","settings":{}}],
    "routing":{"domainStrategy":"AsIs","rules":[]},
    "inbounds":[{"tag":"socks","port":10808,"listen":"127.0.0.1","protocol":"socks",
      "settings":{"auth":"noauth","udp":true},"sniffing":{"enabled":true,"destOverride":["http","tls"]}}],
    "dns":{"servers":[]}})")
                    .value();
  // The routes are put in here because their first part comes from the builder and cannot be
  // written into the literal above.
  golden["routing"]["rules"] = std::move(routing);
  const Json sent = sentDocument();
  // After this copy the comparison says nothing about the DNS part, so the last expectation checks
  // separately that the sent servers are not empty.
  golden["dns"] = sent["dns"];  // the fallback DNS servers are the engine driver's own setting
  EXPECT_EQ(json::writeCompact(sent, json::Utf8Policy::RefuseInvalid).value(),
            json::writeCompact(golden, json::Utf8Policy::RefuseInvalid).value());
  EXPECT_FALSE(sent["dns"]["servers"].empty());
}

// Covers the stop that moveRunningTunnel makes in the start step when the running tunnel belongs
// to an engine other than the proxy engine.
TEST_F(SplitConnectTest, ATunnelOfAnotherEngineIsStoppedBeforeTheSplitStarts) {
  ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("w1"), VPNProtocolType::wireguard)));
  executor.runUntilIdle();
  ASSERT_EQ(MyVPN::state().activeServiceId, "w1");
  // Drops the calls of the WireGuard connect, so that the order checked below is that of the split
  // alone.
  runner.vpn.clearCalls();

  ASSERT_TRUE(await(MyVPN::connectSplitTunnel({vlessService("s1", kLinkA)}, {domainTo("a.test", "s1")})));
  executor.runUntilIdle();
  // The methods are listed in the order of their calls, so comparing the two positions shows that
  // the stop was sent before the start.
  const std::vector<std::string> methods = runner.vpn.methods();
  const auto stop = std::find(methods.begin(), methods.end(), "wireguardDisconnect");
  const auto start = std::find(methods.begin(), methods.end(), "connect");
  ASSERT_NE(stop, methods.end()) << "the WireGuard tunnel would run on beside the split";
  EXPECT_LT(stop, start);
  // The stop must have taken effect in the runner too, not just have been sent.
  EXPECT_NE(runner.vpn.wireguardService(), korvel::testing::fakes::FakeServiceState::running);
  EXPECT_TRUE(MyVPN::state().splitTunnelActive);
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_EQ(MyVPN::state().activeProtocol->type(), VPNProtocolType::xray);
  // The trace can still name w1 because it is written before the disconnect begins and the active
  // service is cleared.
  EXPECT_TRUE(traced("connectSplitTunnel: stopping the tunnel of w1 (wireguard) first"));
}

// One way for a split to fail: what goes in, how the runner answers, and what must be seen
// afterwards.
struct FailureCase {
  const char* name;
  std::function<ActiveServiceList()> services;
  std::vector<RelayRoutingRule> rules;
  // Sets the runner's answers before the connect; null leaves the default ones in place.
  std::function<void(korvel::testing::fakes::FakeRunner&)> script;
  // The event's reason; none: the connect fails without one.
  std::optional<std::string> reason;
  // Tells a failure found before the native start, where the runner must see no connect at all,
  // from one where the runner was asked once.
  bool engineStarted = false;
};

// The cases run one after another in the same fixture, from failures found while the rules are
// resolved to failures of the engine's own start.
TEST_F(SplitConnectTest, EveryFailureSendsItsReasonAndLeavesNoServiceActive) {
  const auto both = [] { return ActiveServiceList{vlessService("s1", kLinkA), vlessService("s2", kLinkB)}; };
  const auto wireGuardFirst = [] {
    return ActiveServiceList{wireGuardService("w1"), vlessService("s2", kLinkB)};
  };
  // An exit known only by its summary that offers no proxy kind.
  const auto summaryWithoutProxy = [] {
    // The summary flag takes s3 into the download loop of the connect, which ends at once because
    // no exit kind is found, before any configuration is requested.
    return ActiveServiceList{vlessService("s1", kLinkA),
                             service(R"({"id":"s3","configuration_summary":true,"protocol_id":"wireguard",
                                         "protocols":[{"id":"wireguard","name":"wireguard",
                                                       "artefact_kinds":["peer1_conf"]}]})")};
  };
  // The first service's proxy configuration is an engine document, not a link.
  const auto documentFirst = [] {
    const std::string document =
        R"({"outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"203.0.113.7","port":443,)"
        R"("users":[{"id":"5b78fa2d-2612-4713-9674-ffe67faba739","encryption":"none"}]}]}}]})";
    // This service does give something as its exit, so the connect gets past the missing-fallback
    // check; it fails one step later, when the builder makes no document from it.
    Json entry{{"id", "xray"}, {"name", "xray"}, {"artefacts", Json{{"config_json", testing::base64Of(document)}}}};
    return ActiveServiceList{
        ActiveService::fromJson(Json{{"id", "x1"}, {"protocol_id", "xray"}, {"protocols", Json::array({entry})}})};
  };
  // With direct rules alone the builder makes no document, and there is no application to route
  // either, so the first case ends as no_usable_rule. The last two expect the prefix "bridge_"
  // followed by the reason's name, as in bridge_timeout.
  const std::vector<FailureCase> cases = {
      {"every rule direct", both,
       {direct("a.test", RelayRuleTargetType::domain), direct("192.0.2.0/24", RelayRuleTargetType::ip)}, nullptr,
       kSplitNoUsableRule},
      {"a summary exit without a proxy kind", summaryWithoutProxy, {domainTo("a.test", "s3")}, nullptr,
       kSplitNoExitProtocol},
      {"only apps, the first service gives no link", wireGuardFirst, {direct("C:\\Apps\\a.exe", RelayRuleTargetType::app)},
       nullptr, kSplitNoFallbackExit},
      {"only apps, the first service's document makes no outbound", documentFirst,
       {direct("C:\\Apps\\a.exe", RelayRuleTargetType::app)}, nullptr, kSplitFallbackConfigFailed},
      {"the engine never reads connected", both, {domainTo("a.test", "s1")},
       [](korvel::testing::fakes::FakeRunner& r) { r.vpn.setDefault("status", Reply::value("connecting")); },
       "bridge_timeout", true},
      {"the runner refuses the start", both, {domainTo("a.test", "s1")},
       [](korvel::testing::fakes::FakeRunner& r) { r.vpn.script("connect", {Reply::error("MISSING_BINARY", "no")}); },
       "bridge_unknown", true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Log lines, scripted answers and recorded calls of the case before are dropped, so that the
    // counts below belong to this case alone.
    logs.clear();
    runner.vpn.clearScripts();
    runner.vpn.clearCalls();
    // Calling an empty std::function throws, so the cases without a script must skip this.
    if (c.script) c.script(runner);
    // Agreed to, so that the application rules are not what fails here.
    EXPECT_FALSE(await(MyVPN::connectSplitTunnel(c.services(), c.rules, {.acceptUnhonouredRules = true})));
    // The failure event is sent without the connect waiting for it, so the log is read only after
    // the pending work has run.
    executor.runUntilIdle();
    const std::vector<std::string> events = failureEvents();
    // Exactly one: a failure must not be reported a second time on its way out. It is an assertion
    // because the next check reads the first element.
    ASSERT_EQ(events.size(), 1u);
    // Only the start of the line is compared, because some reasons are followed by a detail that
    // differs from case to case.
    EXPECT_TRUE(events[0].starts_with("[connection_events] split_connect_failed reason=" + *c.reason + " rules=" +
                                      std::to_string(c.rules.size()) + " protocol=xray"))
        << events[0];
    EXPECT_EQ(runner.vpn.callCount("connect"), c.engineStarted ? 1u : 0u);
    EXPECT_FALSE(MyVPN::state().splitTunnelActive);
    EXPECT_FALSE(MyVPN::state().activeServiceId);
  }
  // Removes the scripted answers of the last case before the fixture is taken down.
  runner.vpn.clearScripts();
}

// Checks that the detail of a failed start reaches both the stored result and the event.
TEST_F(SplitConnectTest, ATimedOutStartIsRecordedWithItsDetail) {
  // The runner never reports "connected", so the start ends by its time limit, which passes in
  // virtual time.
  runner.vpn.setDefault("status", Reply::value("connecting"));
  const int revision = MyVPN::connectionRevision().value();
  EXPECT_FALSE(await(MyVPN::connectSplitTunnel({vlessService("s1", kLinkA)}, {domainTo("a.test", "s1")})));
  EXPECT_EQ(MyVPN::state().lastConnectResult,
            (ConnectResult{ConnectResultReason::timeout, "status never reached connected"}));
  EXPECT_TRUE(logs.containsFragment("reason=bridge_timeout rules=1 protocol=xray detail=status never reached connected"));
  // Once the native start has run, a failure raises the revision just as a success does. The
  // refusals return earlier and do not raise it.
  EXPECT_EQ(MyVPN::connectionRevision().value(), revision + 1);
  runner.vpn.clearScripts();
}

// Two splits overlap, and the older one must notice that it has been overtaken and leave the
// result, the state and the log to the newer one.
TEST_F(SplitConnectTest, ASupersededSplitEndsQuietlyAndTheNewerOneComesUp) {
  // Keeps the first split waiting inside its native start, which is the moment when it can be
  // overtaken.
  runner.vpn.script("connect", {Reply::hold()});
  const ActiveServiceList services{vlessService("s1", kLinkA)};
  Future<bool> first = MyVPN::connectSplitTunnel(services, {domainTo("a.test", "s1")});
  // Runs until the held call has arrived, for at most ten seconds of virtual time; the assertion
  // after it guards the later release against a missing call.
  executor.advanceUntil([&] { return runner.vpn.nextHeld("connect").has_value(); }, std::chrono::seconds(10));
  ASSERT_TRUE(runner.vpn.nextHeld("connect"));
  // The second split must begin before the first is released. It moves the intent revision on, so
  // the first finds itself no longer current when its answer arrives; released earlier, the first
  // would simply succeed.
  Future<bool> second = MyVPN::connectSplitTunnel(services, {domainTo("b.test", "s1")});
  runner.vpn.nextHeld("connect")->release();

  EXPECT_FALSE(await(first));
  EXPECT_TRUE(await(second));
  EXPECT_TRUE(failureEvents().empty()) << "a superseded split sends no event";
  // The last document sent is the one for b.test, so the newer split did its own start and did not
  // take over the first one's.
  EXPECT_EQ(ownRules(sentDocument())[0]["domain"][0], "domain:b.test");
  EXPECT_TRUE(MyVPN::state().splitTunnelActive);
  // The overtaken split returns before it stores a result, so this success is that of the second
  // split.
  EXPECT_EQ(MyVPN::state().lastConnectResult->reason, ConnectResultReason::success);
}

// The same rules are tried twice, without and with the user's agreement, so the option is the only
// difference between the refusal and the start.
TEST_F(SplitConnectTest, ApplicationRulesAreRefusedUntilTheUserAgreesToGoWithoutThem) {
  const ActiveServiceList services{vlessService("s1", kLinkA), vlessService("s2", kLinkB)};
  const RelayRoutingRule app = direct("C:\\Program Files\\Game\\game.exe", RelayRuleTargetType::app);
  // An application sent through a service cannot be honoured any more than one sent direct, so
  // both must be counted.
  RelayRoutingRule appToService = domainTo("C:\\Tools\\t.exe", "s2");
  appToService.targetType = RelayRuleTargetType::app;
  // Four rules, of which two cannot be honoured: the domain rule is usable and the blank
  // application rule names nothing. The event below therefore says rules=4 but unhonoured_rules=2.
  const std::vector<RelayRoutingRule> mixed{domainTo("a.test", "s2"), app, appToService,
                                            direct("  ", RelayRuleTargetType::app)};
  // The rules come back unchanged and in their order, so a page can list them to the user.
  EXPECT_EQ(MyVPN::splitTunnelUnhonouredRules(mixed), (std::vector<RelayRoutingRule>{app, appToService}));
  EXPECT_TRUE(MyVPN::splitTunnelUnhonouredRules({domainTo("a.test", "s2")}).empty());

  // Without the user's agreement nothing starts and the reason is left for the page.
  EXPECT_FALSE(await(MyVPN::connectSplitTunnel(services, mixed)));
  // The detail is the code the page compares, and the count of dropped rules goes only into the
  // event.
  EXPECT_EQ(MyVPN::state().lastConnectResult,
            (ConnectResult{ConnectResultReason::platformRejected, std::string(kSplitAppRulesUnsupported)}));
  EXPECT_EQ(failureEvents(), (std::vector<std::string>{"[connection_events] split_connect_failed "
                                                       "reason=app_rules_unsupported rules=4 protocol=xray "
                                                       "detail=unhonoured_rules=2"}));
  EXPECT_EQ(runner.vpn.callCount("connect"), 0u);
  EXPECT_FALSE(MyVPN::state().splitTunnelActive);

  // With it the split comes up with the other rules, and no application is handed on.
  ASSERT_TRUE(await(MyVPN::connectSplitTunnel(services, mixed, {.acceptUnhonouredRules = true})));
  const Json document = sentDocument();
  EXPECT_EQ(ownRules(document), json::parse(R"([{"type":"field","domain":["domain:a.test"],"outboundTag":"exit_0"}])")
                                    .value());
  // The single exit is that of s2, which the domain rule names, although s1 is first in the list:
  // the first service is the default exit only when no document can be made from the rules.
  EXPECT_EQ(document["outbounds"][0]["settings"]["vnext"][0]["address"], "203.0.113.8");
  // Searches the text of the whole document, so the application would be found wherever it was
  // placed.
  EXPECT_EQ(document.dump().find("game.exe"), std::string::npos);
}

// Here no rule names an exit, so the builder makes no document from them and the connect turns to
// the first service as the exit for everything.
TEST_F(SplitConnectTest, OnlyApplicationRulesNeverSilentlySendEverythingThroughTheFirstService) {
  const ActiveServiceList services{vlessService("s1", kLinkA), vlessService("s2", kLinkB)};
  // The application rule is what leads to the fallback: with the direct domain rule alone the
  // connect would end as no_usable_rule.
  const std::vector<RelayRoutingRule> rules{direct("C:\\Apps\\a.exe", RelayRuleTargetType::app),
                                            direct("b.test", RelayRuleTargetType::domain)};
  // The refusal comes after the first service's link has been found, so this code tells the page
  // that agreeing leaves a usable exit to go on with.
  EXPECT_FALSE(await(MyVPN::connectSplitTunnel(services, rules)));
  EXPECT_EQ(MyVPN::state().lastConnectResult,
            (ConnectResult{ConnectResultReason::platformRejected, std::string(kSplitAppRulesOnlyUnsupported)}));
  EXPECT_TRUE(logs.containsFragment("split_connect_failed reason=app_rules_only_unsupported rules=2"));
  EXPECT_EQ(runner.vpn.callCount("connect"), 0u);

  // Agreed: the first service is the default exit, the direct rule still goes direct.
  ASSERT_TRUE(await(MyVPN::connectSplitTunnel(services, rules, {.acceptUnhonouredRules = true})));
  const Json document = sentDocument();
  // One exit, then direct and blackhole. s2 gets no outbound, because the fallback uses the first
  // service alone.
  ASSERT_EQ(document["outbounds"].size(), 3u);
  EXPECT_EQ(document["outbounds"][0]["tag"], "exit_0");
  EXPECT_EQ(document["outbounds"][0]["settings"]["vnext"][0]["address"], "203.0.113.9");
  EXPECT_TRUE(ownRules(document).empty()) << "the fallback is built from no rules";
  EXPECT_TRUE(MyVPN::state().splitTunnelActive);
}

// Goes through the places where an exit gives no usable link: a rule's exit, the fallback exit,
// and a service without any exit kind.
TEST_F(SplitConnectTest, AnExitLinkThatCannotBeReadStopsTheSplitWithAClearText) {
  const std::string malformed = "vless://64772bc5-1976-4ddb-b424-533e57af5138@203.0.113.8?security=tls";  // no port
  const ActiveServiceList services{vlessService("s1", kLinkA), vlessService("s2", malformed)};
  // Just the one text is supplied, so the expected sentence can come only from the lookup of
  // split_tunnel_exit_link_invalid.
  const toolkit::l10n::Localizations texts(
      toolkit::l10n::Locale("en"), toolkit::l10n::Translations(), toolkit::l10n::Locale("en"),
      toolkit::l10n::Translations::parse(R"({"split_tunnel_exit_link_invalid": "An exit cannot be read."})"));

  // Its rules are not quietly left out: nothing starts.
  EXPECT_FALSE(await(MyVPN::connectSplitTunnel(services, {domainTo("a.test", "s1"), domainTo("b.test", "s2")})));
  EXPECT_EQ(MyVPN::state().lastConnectResult,
            (ConnectResult{ConnectResultReason::platformRejected, std::string(kSplitExitLinkInvalid)}));
  EXPECT_EQ(splitConnectFailureText(MyVPN::state().lastConnectResult, texts), "An exit cannot be read.");
  // The rule for s1 is readable and stands first, yet it starts nothing: one bad exit stops the
  // whole split, and the detail names the service at fault.
  EXPECT_EQ(failureEvents(), (std::vector<std::string>{"[connection_events] split_connect_failed "
                                                       "reason=exit_link_invalid rules=2 protocol=xray detail=service=s2"}));
  EXPECT_EQ(runner.vpn.callCount("connect"), 0u);
  EXPECT_FALSE(MyVPN::state().splitTunnelActive);

  // The first service carrying everything has a link that cannot be read.
  logs.clear();
  // The readable s1 in second place is not taken instead, since the fallback looks at the first
  // service only.
  EXPECT_FALSE(await(MyVPN::connectSplitTunnel({vlessService("s2", malformed), vlessService("s1", kLinkA)},
                                               {direct("C:\\Apps\\a.exe", RelayRuleTargetType::app)},
                                               {.acceptUnhonouredRules = true})));
  EXPECT_EQ(splitConnectFailureText(MyVPN::state().lastConnectResult, texts), "An exit cannot be read.");
  // The two reports differ here: the event says no_fallback_exit, while the stored result carries
  // exit_link_invalid so that the page can explain it.
  EXPECT_EQ(failureEvents(), (std::vector<std::string>{"[connection_events] split_connect_failed "
                                                       "reason=no_fallback_exit rules=1 protocol=xray "
                                                       "detail=service=s2"}));
  EXPECT_EQ(runner.vpn.callCount("connect"), 0u);

  // An exit that offers no exit kind at all stops the split too, with the text of the plan.
  logs.clear();
  // w1 is a full service, so it skips the download loop and is refused while the rules are
  // resolved. Unlike the summary case tested earlier, this path leaves a result for the page.
  EXPECT_FALSE(await(MyVPN::connectSplitTunnel({vlessService("s1", kLinkA), wireGuardService("w1")},
                                               {domainTo("a.test", "s1"), domainTo("b.test", "w1")})));
  EXPECT_EQ(MyVPN::state().lastConnectResult,
            (ConnectResult{ConnectResultReason::platformRejected, std::string(kSplitNoExitProtocol)}));
  EXPECT_EQ(failureEvents(), (std::vector<std::string>{"[connection_events] split_connect_failed "
                                                       "reason=no_exit_protocol rules=2 protocol=xray detail=service=w1"}));
  EXPECT_EQ(runner.vpn.callCount("connect"), 0u);

  // Other results have no such text.
  EXPECT_FALSE(splitConnectFailureText(ConnectResult{ConnectResultReason::platformRejected,
                                                     std::string(kSplitAppRulesUnsupported)},
                                       texts));
  // Without a stored result there is nothing to explain, and the function must return before it
  // reads the reason.
  EXPECT_FALSE(splitConnectFailureText(std::nullopt, texts));
}

// One connect builds its document from the rules and the other through the fallback, so both ways
// to a document are covered.
TEST_F(SplitConnectTest, TheBackendStaysDirectAndIsSaidSoOncePerConnect) {
  const ActiveServiceList services{vlessService("s1", kLinkA)};
  ASSERT_TRUE(await(MyVPN::connectSplitTunnel(services, {domainTo("a.test", "s1"), domainTo("b.test", "s1")})));
  ASSERT_TRUE(await(MyVPN::connectSplitTunnel(services, {direct("C:\\Apps\\a.exe", RelayRuleTargetType::app)},
                                              {.acceptUnhonouredRules = true})));
  std::size_t said = 0;
  for (const std::string& line : logs.formatted()) {
    if (line.find("connectSplitTunnel: the backend stays direct (") != std::string::npos) ++said;
  }
  // The fallback connect asks the builder twice, once with the resolved rules and once with the
  // fallback link. The count stays at one per connect because the trace is written outside the
  // builder.
  EXPECT_EQ(said, 2u) << "once for each of the two connects, the fallback build included";
  const Json document = sentDocument();
  const std::vector<Json> controlPlane = SplitTunnelXrayConfigBuilder::controlPlaneRules();
  // With an empty list the loop below would check nothing and still pass.
  ASSERT_FALSE(controlPlane.empty());
  // The same indexes on both sides show that these rules come first in the document, here the one
  // made by the fallback.
  for (std::size_t i = 0; i < controlPlane.size(); ++i) EXPECT_EQ(document["routing"]["rules"][i], controlPlane[i]);
}

// Each step adds one source, so the order of preference shows: none at first, then the selected
// service, then the active one.
TEST_F(SplitConnectTest, TheExclusionServiceIsTheActiveOneElseTheSelectedOne) {
  EXPECT_FALSE(MyVPN::draxoExclusionServiceId());
  MyVPN::state().selectedServiceIdReader = [] { return std::optional<std::string>("sel"); };
  EXPECT_EQ(MyVPN::draxoExclusionServiceId(), "sel");
  // The reader is still set and would answer "sel", so this shows that the active service wins
  // over it.
  MyVPN::state().activeServiceId = "act";
  EXPECT_EQ(MyVPN::draxoExclusionServiceId(), "act");
  // The state is reached through MyVPN and not through the fixture, so the test puts back what it
  // set.
  MyVPN::state().activeServiceId.reset();
  MyVPN::state().selectedServiceIdReader = nullptr;
}

}  // namespace
}  // namespace korvel::app
