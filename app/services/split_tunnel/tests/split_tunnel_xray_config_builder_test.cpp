// The split configuration builder: the engine document of resolved rules as golden JSON (the
// exits of every link kind, shared and numbered tags, unreadable links, the default exit),
// the domain matchers and the control-plane rules.

#include "app/services/split_tunnel/split_tunnel_xray_config_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api_base/api_endpoint.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::app {
namespace {

using Json = json::Json;
using T = RelayRuleTargetType;

// The path is percent-encoded in the link and must come out decoded: %2Fws becomes /ws in the
// outbound below.
const std::string kVless = "vless://64772bc5-1976-4ddb-b424-533e57af5138@203.0.113.20:443?security=tls&type=ws&path=%2Fws#a";
// The expected outbounds carry no tag, since that depends on the place of the link among the
// rules; exit() adds it.
const std::string kVlessOutbound =
    R"({"protocol":"vless","settings":{"vnext":[{"address":"203.0.113.20","port":443,"users":[)"
    R"({"id":"64772bc5-1976-4ddb-b424-533e57af5138","encryption":"none"}]}]},"streamSettings":{"network":"ws",)"
    R"("security":"tls","tlsSettings":{},"wsSettings":{"path":"/ws"}}})";
// The password holds both characters that separate parts of a link, as %40 and %3A. They may be
// decoded only after the link is split, which gives p@ss:word. The link names no transport, and
// the outbound then says tcp.
const std::string kTrojan = "trojan://p%40ss%3Aword@trojan.example.test:443?sni=t.example.test#name";
const std::string kTrojanOutbound =
    R"({"protocol":"trojan","settings":{"servers":[{"address":"trojan.example.test","port":443,)"
    R"("password":"p@ss:word"}]},"streamSettings":{"network":"tcp","security":"tls",)"
    R"("tlsSettings":{"serverName":"t.example.test"}}})";
const std::string kShadowsocks =
    "ss://Y2hhY2hhMjAtaWV0Zi1wb2x5MTMwNTpmaXh0dXJlLXNzLXBhc3MtMDE@203.0.113.30:8388#Helsinki%20Shadowsocks";
// Unlike the other three kinds, this outbound has no streamSettings, and the name after the # in
// the link leaves no trace in it.
const std::string kShadowsocksOutbound =
    R"({"protocol":"shadowsocks","settings":{"servers":[{"address":"203.0.113.30","port":8388,)"
    R"("method":"chacha20-ietf-poly1305","password":"fixture-ss-pass-01"}]}})";
// alterId, the "auto" security and multiMode are not in the link and are filled in. The port
// changes from text to a number, alpn from text to an array, and the path becomes the gRPC service
// name.
const std::string kVmessOutbound =
    R"({"protocol":"vmess","settings":{"vnext":[{"address":"198.51.100.3","port":443,"users":[)"
    R"({"id":"x","alterId":0,"security":"auto"}]}]},"streamSettings":{"network":"grpc","security":"tls",)"
    R"("tlsSettings":{"serverName":"g.test","alpn":["h2"]},"grpcSettings":{"serviceName":"svc","multiMode":false}}})";
const std::string kMalformed = "vless://64772bc5-1976-4ddb-b424-533e57af5138@203.0.113.20?security=tls";  // no port

// A vmess link is base64 over a JSON object, not a URL with host and query, so it needs a builder
// of its own.
std::string vmessLink() {
  const std::string payload = R"({"add":"198.51.100.3","port":"443","id":"x","net":"grpc","path":"svc",)"
                              R"("tls":"tls","sni":"g.test","alpn":"h2"})";
  return "vmess://" + crypto::base64Encode(crypto::asBytes(payload));
}

// Documents are compared as text, and members are written in the order they were added. A
// different member order therefore fails a test even when the values are equal.
std::string compact(const Json& value) { return json::writeCompact(value, json::Utf8Policy::RefuseInvalid).value(); }

// An exit outbound: the parser's outbound with the tag first, as the converter writes it.
Json exit(const std::string& tag, const std::string& outbound) {
  Json out = Json::object();
  out["tag"] = tag;
  // The parsed value needs a name: items() refers to the object it is called on, and a temporary
  // inside the range expression could be gone before the loop runs.
  const Json parsed = json::parse(outbound).value();
  for (const auto& [key, value] : parsed.items()) out[key] = value;
  return out;
}
Json rule(const char* matcher, const std::string& value, const std::string& tag) {
  return Json{{"type", "field"}, {matcher, Json::array({value})}, {"outboundTag", tag}};
}

// The whole document: the given exits and rules around the fixed parts, in the fixed order.
std::string document(std::vector<Json> exits, std::vector<Json> rules) {
  Json outbounds = Json::array();
  // Exits come ahead of the two fixed outbounds because Xray sends traffic that matches no rule to
  // the first outbound in the list.
  for (Json& e : exits) outbounds.push_back(std::move(e));
  outbounds.push_back(json::parse(R"({"tag":"direct","protocol":"freedom","settings":{}})").value());
  outbounds.push_back(json::parse(R"({"tag":"blackhole","protocol":"blackhole","settings":{}})").value());
  Json routing = Json::array();
  // Xray applies the first rule that matches, so these must precede the user's rules to keep the
  // backend direct. They are taken from the builder itself, so the golden documents check only
  // their place; their content has its own test below.
  for (Json& r : SplitTunnelXrayConfigBuilder::controlPlaneRules()) routing.push_back(std::move(r));
  for (Json& r : rules) routing.push_back(std::move(r));
  Json doc = Json::object();
  doc["log"] = Json{{"loglevel", "warning"}};
  doc["outbounds"] = std::move(outbounds);
  doc["routing"] = Json{{"domainStrategy", "AsIs"}, {"rules", std::move(routing)}};
  return compact(doc);
}

struct DocumentCase {
  const char* name;
  std::vector<ResolvedSplitTunnelRule> rules;
  std::optional<std::string> defaultExit;
  // None: no document.
  std::optional<std::string> golden;
};

TEST(SplitTunnelXrayConfigBuilderTest, DocumentsOfRulesAndExits) {
  const std::string vmess = vmessLink();
  // Each distinct link takes the next number when first seen, whether or not it can be read: a
  // malformed link uses up 0 and the trojan link after it is exit_1. Moving the default exit to
  // the front changes the order but not the tags, so the rules still point to the right outbound.
  // A rule without a link goes to "direct", and with no readable exit there is no document at all.
  const std::vector<DocumentCase> cases = {
      {"one domain to an exit",
       {{.target = "video.example.com", .exitUrl = kVless}},
       std::nullopt,
       document({exit("exit_0", kVlessOutbound)}, {rule("domain", "domain:video.example.com", "exit_0")})},
      {"every link kind is one exit; direct domain and address rules",
       {{.target = "a.test", .exitUrl = kTrojan},
        {.target = "10.0.0.0/8", .targetType = T::ip},
        {.target = "b.test", .exitUrl = vmess},
        {.target = "*.Local.Test."},
        {.target = "2001:db8::/32", .targetType = T::ip, .exitUrl = kShadowsocks},
        {.target = "c.test", .exitUrl = kVless}},
       std::nullopt,
       document({exit("exit_0", kTrojanOutbound), exit("exit_1", kVmessOutbound), exit("exit_2", kShadowsocksOutbound),
                 exit("exit_3", kVlessOutbound)},
                {rule("domain", "domain:a.test", "exit_0"), rule("ip", "10.0.0.0/8", "direct"),
                 rule("domain", "domain:b.test", "exit_1"), rule("domain", "domain:local.test", "direct"),
                 rule("ip", "2001:db8::/32", "exit_2"), rule("domain", "domain:c.test", "exit_3")})},
      {"rules to one link share its exit",
       {{.target = "a.test", .exitUrl = kVless}, {.target = "192.0.2.0/24", .targetType = T::ip, .exitUrl = kVless}},
       std::nullopt,
       document({exit("exit_0", kVlessOutbound)},
                {rule("domain", "domain:a.test", "exit_0"), rule("ip", "192.0.2.0/24", "exit_0")})},
      {"a malformed link drops its rules and still uses up its number",
       {{.target = "broken.test", .exitUrl = kMalformed},
        {.target = "a.test", .exitUrl = kTrojan},
        {.target = "again.test", .exitUrl = kMalformed}},
       std::nullopt,
       document({exit("exit_1", kTrojanOutbound)}, {rule("domain", "domain:a.test", "exit_1")})},
      {"a blank domain is left out rather than matching every name",
       {{.target = " . ", .exitUrl = kVless}, {.target = "a.test", .exitUrl = kVless}},
       std::nullopt,
       document({exit("exit_0", kVlessOutbound)}, {rule("domain", "domain:a.test", "exit_0")})},
      {"no rules and a default exit", {}, kVless, document({exit("exit_0", kVlessOutbound)}, {})},
      {"a default exit a rule used moves to the front",
       {{.target = "a.test", .exitUrl = kTrojan}, {.target = "b.test", .exitUrl = kVless}},
       kVless,
       document({exit("exit_1", kVlessOutbound), exit("exit_0", kTrojanOutbound)},
                {rule("domain", "domain:a.test", "exit_0"), rule("domain", "domain:b.test", "exit_1")})},
      {"a new default exit takes the next number and leads",
       {{.target = "a.test", .exitUrl = kTrojan}},
       kShadowsocks,
       document({exit("exit_1", kShadowsocksOutbound), exit("exit_0", kTrojanOutbound)},
                {rule("domain", "domain:a.test", "exit_0")})},
      {"a default exit that does not read leaves the first exit first",
       {{.target = "a.test", .exitUrl = kTrojan}},
       kMalformed,
       document({exit("exit_0", kTrojanOutbound)}, {rule("domain", "domain:a.test", "exit_0")})},
      {"only direct rules: no document",
       {{.target = "a.test"}, {.target = "10.0.0.0/8", .targetType = T::ip}},
       std::nullopt,
       std::nullopt},
      {"no rules, no default: no document", {}, std::nullopt, std::nullopt},
      {"only malformed links: no document",
       {{.target = "a.test", .exitUrl = kMalformed}, {.target = "b.test", .exitUrl = "not a link"}},
       std::string("trojan://"),
       std::nullopt},
  };
  for (const DocumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty optional is the builder's way to say there is nothing to run; it is compared
    // directly with the missing golden text.
    EXPECT_EQ(SplitTunnelXrayConfigBuilder::build(c.rules, c.defaultExit), c.golden);
  }
}

TEST(SplitTunnelXrayConfigBuilderTest, DomainTargetsBecomeEngineMatchers) {
  // Targets are trimmed and lower-cased, patterns after regexp: included, and a known prefix is
  // kept as it is. Other names lose one leading "*." or "." and all trailing dots before "domain:"
  // is added. So "cdn.test..." loses three dots, while "*.*.twice.test" keeps its second star.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"*.Example.COM.", "domain:example.com"},
      {".example.com", "domain:example.com"},
      {" Full:API.example.com ", "full:api.example.com"},
      {"regexp:^A", "regexp:^a"},
      {"geosite:Netflix", "geosite:netflix"},
      {"domain:kept.test", "domain:kept.test"},
      {"cdn.test...", "domain:cdn.test"},
      {"*.*.twice.test", "domain:*.twice.test"},
      {"..twice.test", "domain:.twice.test"},
  };
  for (const auto& [target, matcher] : cases) {
    EXPECT_EQ(SplitTunnelXrayConfigBuilder::formatDomainTarget(target), matcher) << target;
  }
}

TEST(SplitTunnelXrayConfigBuilderTest, TheBackendsHostsAndAddressesGoDirect) {
  ApiEndpointContext context;
  // The primary host and the mirror are one name in different case, so duplicates can be found
  // only after lower-casing. The fallback host is an address and belongs in the address rule.
  context.hosts = {.primaryHost = "API.One.test",
                   .fallbackHost = "198.51.100.7",
                   .fallbackDomain = "two.test",
                   .siteMirrorDomain = "api.one.test"};
  // These entries have curl's connect-to form, host:port:host:port, and the third field is the
  // address really dialled. The second entry repeats the fallback address, which must still be
  // listed once.
  context.curl.connectTo = {"api.one.test:443:192.0.2.10:8443", "two.test:443:198.51.100.7:443"};
  ApiEndpoint::setContext(context);
  const std::vector<Json> rules = SplitTunnelXrayConfigBuilder::controlPlaneRules();
  // The context is shared by the whole process. It is cleared before the first ASSERT, which would
  // leave the test on failure and let later tests see these hosts.
  ApiEndpoint::setContext({});
  ASSERT_EQ(rules.size(), 2u);
  // Every host name once, lower-cased, the primary first; the address host is in the other rule.
  const Json& domains = rules[0]["domain"];
  ASSERT_TRUE(domains.is_array());
  EXPECT_EQ(domains[0], "domain:api.one.test");
  // This name is not in the context: it is two.test with "ru." in front, so the rule also covers
  // hosts derived from the configured ones.
  EXPECT_NE(std::find(domains.begin(), domains.end(), "domain:ru.two.test"), domains.end()) << domains.dump();
  EXPECT_EQ(std::find(domains.begin(), domains.end(), "domain:198.51.100.7"), domains.end());
  // The total number of names is left open; the check is that none occurs twice, whichever setting
  // it came from.
  for (std::size_t i = 0; i < domains.size(); ++i) {
    EXPECT_EQ(std::count(domains.begin(), domains.end(), domains[i]), 1) << domains[i];
  }
  EXPECT_EQ(rules[0]["type"], "field");
  EXPECT_EQ(rules[0]["outboundTag"], "direct");
  // Addresses are written bare, without the "domain:" prefix, with the fallback host first and the
  // connect-to address after it.
  EXPECT_EQ(compact(rules[1]), R"({"type":"field","ip":["198.51.100.7","192.0.2.10"],"outboundTag":"direct"})");
}

TEST(SplitTunnelXrayConfigBuilderTest, TheOutboundOfALinkCarriesTheGivenTag) {
  // The space and the line break around the link must not matter, as the result has to equal the
  // outbound of the clean link.
  const std::optional<Json> outbound = SplitTunnelXrayConfigBuilder::_outboundFromUrl(" " + kVless + "\n", "exit_7");
  ASSERT_TRUE(outbound);
  EXPECT_EQ(compact(*outbound), compact(exit("exit_7", kVlessOutbound)));
  // A missing port, a scheme that is no exit kind, empty text and a JSON object all give no value
  // instead of an exception. This is what lets the builder drop the rules of one bad link and go
  // on with the rest.
  for (const std::string& bad : {kMalformed, std::string("wireguard://x@1.2.3.4:1"), std::string(), std::string("{}")}) {
    EXPECT_FALSE(SplitTunnelXrayConfigBuilder::_outboundFromUrl(bad, "exit_0")) << bad;
  }
}

}  // namespace
}  // namespace korvel::app
