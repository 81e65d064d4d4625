/*
 * Tests the pieces that VerifyProfile is built from, without calling it or making a signature. The
 * JSON tests compare written documents with golden texts and read them back through StrictJSON;
 * the others cover single keys, node addresses, device ids, the free-tier rules and the offered
 * limits. Two builders supply the data: fullProfile sets the JSON members, and freeProfile adds
 * the matching plan. Functions that return an error are tested as booleans, so EXPECT_FALSE on
 * such a call means success.
 */
#include "native/draxo/core/profile/profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/crypto/ed25519.h"
#include "lib/ssh/public_key.h"
#include "lib/time/rfc3339.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/profile/node_address.h"
#include "native/draxo/core/wire/protocol_error.h"
#include "native/draxo/core/profile/single_key.h"
#include "native/draxo/core/wire/strict_json.h"

namespace korvel::core::draxo {
namespace {

// The seed is 32 copies of one byte, so the same fill gives the same key line in every run.
std::string keyLine(std::uint8_t fill) {
  return ssh::PublicKey::ed25519(crypto::ed25519PublicKeyFromSeed(crypto::Bytes(32, fill))).authorizedKeyText();
}

// A profile with every member set, free-tier ones included.
Profile fullProfile() {
  // Good for JSON and rule tests only: "hk" and "pk" are no keys and "kd_u" is not derived from
  // the device id, so the verifier's checks would refuse this profile. Routing stays unset.
  Profile p;
  p.ProfileType = "free";
  p.FreeSessionID = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";
  p.FreePolicy = FreeProfilePolicy{.Mandatory = true,
                                   .CountryCode = "DE",
                                   .RulesVersion = "r1",
                                   .Domains = {"bank.example"},
                                   .RateKbps = 10000,
                                   .MaxLocations = 2,
                                   .SelectedCityIDs = {12, 34},
                                   .DefaultExitCityID = 34};
  p.RoutingSHA256 = std::string(64, 'a');
  p.Protocol = "korvel-draxo";
  p.ProfileSchemaVersion = 1;
  p.WireMajor = 1;
  p.DeviceID = "0123456789abcdef0123456789abcdef";
  p.ExpiresAt = *time::parseRfc3339("2026-12-20T12:00:00Z");
  p.Endpoint = {.Host = "192.0.2.10", .IPv6 = "2001:db8::10", .Port = 22, .Username = "kd_u", .HostKey = "hk"};
  // Port 0 and the empty user name are the gaps that checkEndpoints fills from the primary node.
  // Writing and reading JSON must carry them through unfilled.
  p.Endpoints = {{.Host = "192.0.2.11", .Port = 0, .Username = "", .HostKey = "hk2"}};
  p.Credential = {.KeyID = "device-key-1", .PublicKey = "pk"};
  p.Subsystem = "korvel-draxo";
  p.DNS = {"10.203.0.1"};
  p.MTU = 1280;
  p.TunnelIPv6 = "2001:db8::2";
  p.RequiredFeatures = {"tcp", "udp", "ipv6"};
  return p;
}

TEST(ProfileJSONTest, WritesMembersInOrderAndLeavesOutEmptyOptionalOnes) {
  EXPECT_EQ(fullProfile().marshalJSON(),
            R"({"profile_type":"free","free_session_id":"1b4e28ba-2fa1-41d2-883f-0016d3cca427",)"
            R"("free_policy":{"mandatory":true,"country_code":"DE","rules_version":"r1","domains":["bank.example"],)"
            R"("rate_kbps":10000,"max_locations":2,"selected_city_ids":[12,34],"default_exit_city_id":34},)"
            R"("routing_sha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
            R"("protocol":"korvel-draxo","profile_schema_version":1,"wire_major":1,)"
            R"("device_id":"0123456789abcdef0123456789abcdef","expires_at":"2026-12-20T12:00:00Z",)"
            R"("endpoint":{"host":"192.0.2.10","ipv6":"2001:db8::10","port":22,"username":"kd_u","host_key":"hk"},)"
            R"("endpoints":[{"host":"192.0.2.11","port":0,"username":"","host_key":"hk2"}],)"
            R"("credential":{"key_id":"device-key-1","public_key":"pk"},"subsystem":"korvel-draxo",)"
            R"("dns":["10.203.0.1"],"mtu":1280,"tunnel_ipv6":"2001:db8::2","required_features":["tcp","udp","ipv6"]})");

  // Clears every optional member, including the primary node's own IPv6 address, so that none of
  // the keys searched for below has a reason to appear.
  Profile plain = fullProfile();
  plain.ProfileType.clear();
  plain.FreeSessionID.clear();
  plain.FreePolicy.reset();
  plain.RoutingSHA256.clear();
  plain.Endpoint.IPv6.clear();
  plain.Endpoints.clear();
  plain.TunnelIPv6.clear();
  const std::string text = plain.marshalJSON();
  for (const char* key : {"profile_type", "free_session_id", "free_policy", "routing_sha256", "ipv6", "endpoints",
                          "tunnel_ipv6"}) {
    // The search needs both quotes and the colon. "ipv6" is still a value in required_features,
    // and "tunnel_ipv6" ends in the same letters, but neither matches a quoted key followed by a
    // colon.
    EXPECT_EQ(text.find(std::string("\"") + key + "\":"), std::string::npos) << key << " in " << text;
  }
}

TEST(ProfileJSONTest, ReadsBackWhatItWritesAndSkipsUnknownAndNullMembers) {
  const Profile written = fullProfile();
  Profile read;
  ASSERT_FALSE(StrictJSON(crypto::asBytes(written.marshalJSON()), read));
  // Equality also compares the plan and the verified mark, which the JSON does not carry. It holds
  // because the written profile has neither; with a plan attached, the profile read back would
  // differ.
  EXPECT_EQ(read, written);
  EXPECT_FALSE(read.verified());

  Profile sparse;
  // Null means "absent" for a member but not inside a list: [null] still gives one element, an
  // empty string. The unknown key is skipped together with the values nested in it.
  ASSERT_FALSE(StrictJSON(crypto::asBytes(R"({"free_policy":null,"mtu":null,"future":[1,{"x":2}],"dns":[null]})"),
                          sparse));
  EXPECT_FALSE(sparse.FreePolicy.has_value());
  EXPECT_EQ(sparse.MTU, 0);
  EXPECT_EQ(sparse.DNS, std::vector<std::string>{""});
}

TEST(ProfileJSONTest, RefusesMembersOfTheWrongTypeOrRange) {
  // Each text has a single fault. 65536 fits in 32 bits but is one more than a 16-bit port can
  // hold, so it is the member's own type that refuses it.
  for (const char* text : {
           R"({"endpoint":{"port":65536}})",
           R"({"endpoint":{"port":"22"}})",
           R"({"endpoints":{}})",
           R"({"endpoints":[7]})",
           R"({"expires_at":"2026-12-20"})",
           R"({"expires_at":1})",
           R"({"free_policy":{"mandatory":1}})",
           R"({"free_policy":{"selected_city_ids":["12"]}})",
           R"({"dns":"10.203.0.1"})",
           R"([])",
       }) {
    Profile p;
    EXPECT_TRUE(StrictJSON(crypto::asBytes(text), p)) << text;
  }
  // A number beyond the strict reader's 32 bits is its own refusal, which the verifier names.
  Profile p;
  // 4294967296 is 2^32, the first value past the limit. The one error must match both kinds:
  // payloadReadError looks for ErrNumberRefused to choose the refusal that explains itself, while
  // the error remains a protocol error.
  const auto err = StrictJSON(crypto::asBytes(R"({"free_policy":{"selected_city_ids":[4294967296]}})"), p);
  EXPECT_TRUE(runtime::is(err, ErrNumberRefused()));
  EXPECT_TRUE(runtime::is(err, ErrProtocol()));
}

TEST(ProfileEnvelopeJSONTest, GoldenDocumentLeavesOutAnEmptyRouting) {
  // Neither base64 member is decoded at this level; both pass through as plain text.
  ProfileEnvelope envelope{.SchemaVersion = 1, .KeyID = "k", .Payload = "cA==", .Signature = "cw=="};
  EXPECT_EQ(envelope.marshalJSON(), R"({"schema_version":1,"key_id":"k","payload":"cA==","signature":"cw=="})");
  // The plan travels as a string holding JSON, so its quotes are escaped in the envelope. Reading
  // it back has to restore the exact text, because the verifier hashes those bytes against the
  // profile's digest.
  envelope.Routing = R"({"revision":1})";
  EXPECT_EQ(envelope.marshalJSON(),
            R"({"routing":"{\"revision\":1}","schema_version":1,"key_id":"k","payload":"cA==","signature":"cw=="})");
  ProfileEnvelope read;
  ASSERT_FALSE(StrictJSON(crypto::asBytes(envelope.marshalJSON()), read));
  EXPECT_EQ(read, envelope);
}

TEST(SingleKeyTest, TakesOneLineWithoutOptions) {
  const std::string key = keyLine(0x33);
  struct Case {
    std::string text;
    bool ok;
  };
  // A trailing comment and blank lines are accepted. Options, a second key, a leading comment line
  // and any other text after the line feed are not. "AAAA" decodes to three bytes, too few for a
  // key, and substr(12) drops "ssh-ed25519 " so that the last case names one key type in front of
  // the data of another.
  const std::vector<Case> cases = {
      {key, true},
      {key + " node-7 host key", true},
      {key + "\r\n", true},
      {key + "\n \t\r\n", true},
      {"no-pty " + key, false},
      {R"(command="x" )" + key, false},
      {key + "\n" + key, false},
      {key + "\nx", false},
      {"# comment\n" + key, false},
      {"", false},
      {"ssh-ed25519 AAAA", false},
      {"ssh-dss " + key.substr(12), false},
  };
  for (const Case& c : cases) {
    const auto parsed = parseSingleKey(c.text);
    EXPECT_EQ(parsed.ok(), c.ok) << c.text;
    if (!parsed) {
      EXPECT_EQ(codeOf(parsed.error()), PolicyDenied) << c.text;
    }
  }
  // The carriage return is not part of the key: writing the parsed key gives the original line
  // without its ending.
  EXPECT_EQ(parseSingleKey(key + "\r\n")->authorizedKeyText(), key);
}

TEST(NodeAddressTest, HostsAreGlobalUnicastLiterals) {
  for (const char* host : {"10.1.2.3", "192.0.2.1", "2001:db8::1", "fd00::1", "::ffff:10.1.2.3"}) {
    EXPECT_TRUE(validNodeHost(host)) << host;
  }
  // A zone suffix is refused even on an address that would pass without it, as 2001:db8::1%1
  // shows.
  for (const char* host : {"node.example.com", "127.0.0.1", "169.254.1.1", "224.0.0.1", "0.0.0.0", "::",
                           "255.255.255.255", "::1", "fe80::1", "ff02::1", "fe80::1%eth0", "2001:db8::1%1",
                           "::ffff:127.0.0.1", ""}) {
    EXPECT_FALSE(validNodeHost(host)) << host;
  }
}

TEST(NodeAddressTest, PublicIPv6RefusesIPv4MappedLinkLocalAndUniqueLocal) {
  EXPECT_TRUE(publicIPv6("2001:db8::1"));
  // Stricter than the host check: fd00::1 is a valid node host but no public IPv6 address, and a
  // mapped address fails whatever it embeds.
  for (const char* text : {"192.0.2.1", "::ffff:192.0.2.1", "fe80::1", "fd00::1", "fc00::1", "::1", "ff02::1",
                           "2001:db8::1%eth0", "::"}) {
    EXPECT_FALSE(publicIPv6(text)) << text;
  }
}

TEST(DeviceIDTest, ThirtyTwoLowerCaseHexDigits) {
  EXPECT_TRUE(validDeviceID("0123456789abcdef0123456789abcdef"));
  // The bad ids cover upper-case digits, 31 characters, 33 characters and a letter past "f".
  EXPECT_FALSE(validDeviceID("0123456789ABCDEF0123456789abcdef"));
  EXPECT_FALSE(validDeviceID("0123456789abcdef0123456789abcde"));
  EXPECT_FALSE(validDeviceID("0123456789abcdef0123456789abcdef0"));
  EXPECT_FALSE(validDeviceID("0123456789abcdef0123456789abcdeg"));
}

// A free profile carrying the plan it must carry.
Profile freeProfile() {
  // The policy's domains and the first rule's domains must be the same list in the same order, so
  // both are set here. A change to one needs the same change to the other, or the tests built on
  // this profile fail for the wrong reason.
  Profile p = fullProfile();
  p.FreePolicy->Domains = {"bank.example", "*.gov.example"};
  p.Routing = split::Plan{.Revision = 3,
                          .EntryServiceID = "free-de",
                          .Rules = {{.Domains = {"bank.example", "*.gov.example"}, .Destination = "direct"}},
                          .Others = "exit-34"};
  return p;
}

TEST(FreeProfileTest, FreeMembersMustAgreeWithEachOtherAndThePlan) {
  EXPECT_TRUE(validFreeProfile(freeProfile()));
  // A default profile has no free-tier member at all, which is the valid ordinary case.
  Profile ordinary;
  EXPECT_TRUE(validFreeProfile(ordinary));

  struct Case {
    const char* name;
    std::function<void(Profile&)> edit;
  };
  // Each edit breaks one rule and leaves the others intact. "no domains" empties both lists, so
  // they still agree and only their emptiness can be the cause; "three cities" keeps 34 last, so
  // only the count is wrong. The first two cases clear the type and one more member, which leaves
  // the other behind in an ordinary profile.
  const std::vector<Case> cases = {
      {"ordinary with a session id", [](Profile& p) { p.ProfileType.clear(), p.FreePolicy.reset(); }},
      {"ordinary with a policy", [](Profile& p) { p.ProfileType.clear(), p.FreeSessionID.clear(); }},
      {"other type", [](Profile& p) { p.ProfileType = "Free"; }},
      {"upper-case session id", [](Profile& p) { p.FreeSessionID = "1B4E28BA-2fa1-41d2-883f-0016d3cca427"; }},
      {"no policy", [](Profile& p) { p.FreePolicy.reset(); }},
      {"not mandatory", [](Profile& p) { p.FreePolicy->Mandatory = false; }},
      {"rate", [](Profile& p) { p.FreePolicy->RateKbps = 20000; }},
      {"locations", [](Profile& p) { p.FreePolicy->MaxLocations = 3; }},
      {"country", [](Profile& p) { p.FreePolicy->CountryCode = "de"; }},
      {"country length", [](Profile& p) { p.FreePolicy->CountryCode = "DEU"; }},
      {"no rules version", [](Profile& p) { p.FreePolicy->RulesVersion.clear(); }},
      {"long rules version", [](Profile& p) { p.FreePolicy->RulesVersion = std::string(129, 'r'); }},
      {"no domains", [](Profile& p) { p.FreePolicy->Domains.clear(), p.Routing->Rules[0].Domains.clear(); }},
      {"no cities", [](Profile& p) { p.FreePolicy->SelectedCityIDs.clear(); }},
      {"three cities", [](Profile& p) { p.FreePolicy->SelectedCityIDs = {1, 2, 34}; }},
      {"city twice", [](Profile& p) { p.FreePolicy->SelectedCityIDs = {34, 34}; }},
      {"city zero", [](Profile& p) { p.FreePolicy->SelectedCityIDs = {0, 34}; }},
      {"default exit not last", [](Profile& p) { p.FreePolicy->DefaultExitCityID = 12; }},
      {"no plan", [](Profile& p) { p.Routing.reset(); }},
      {"others direct", [](Profile& p) { p.Routing->Others = "direct"; }},
      {"no rules", [](Profile& p) { p.Routing->Rules.clear(); }},
      {"first rule not direct", [](Profile& p) { p.Routing->Rules[0].Destination = "exit-1"; }},
      {"first rule with networks", [](Profile& p) { p.Routing->Rules[0].Networks = {"10.0.0.0/8"}; }},
      {"domains in another order",
       [](Profile& p) { p.Routing->Rules[0].Domains = {"*.gov.example", "bank.example"}; }},
      {"domain differs in case", [](Profile& p) { p.Routing->Rules[0].Domains[0] = "Bank.example"; }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the edits from adding up.
    Profile p = freeProfile();
    c.edit(p);
    EXPECT_FALSE(validFreeProfile(p)) << c.name;
  }
  Profile single = freeProfile();
  // Two locations are an upper bound: one city is enough when it is also the default exit.
  single.FreePolicy->SelectedCityIDs = {34};
  EXPECT_TRUE(validFreeProfile(single));
}

TEST(ProfileLimitsTest, OfferFollowsIPv6EgressAndThePlanRevision) {
  Profile p = fullProfile();
  p.Routing.reset();
  EXPECT_TRUE(p.IPv6Egress());
  // The full profile requires "ipv6" and has no plan, so nothing departs from the defaults.
  EXPECT_EQ(p.Limits(), DefaultLimits());

  // The features are given in reverse, yet the offer below lists "tcp" first: its order does not
  // follow the profile's.
  p.RequiredFeatures = {"udp", "tcp"};
  p.Routing = split::Plan{.Revision = 7, .EntryServiceID = "svc"};
  const Limits offer = p.Limits();
  EXPECT_FALSE(p.IPv6Egress());
  EXPECT_EQ(offer.RoutingRevision, 7);
  EXPECT_EQ(offer.Features, (std::vector<std::string>{"tcp", "udp", "routed-icmp", "exit-hint-v1"}));
  EXPECT_EQ(offer.RequiredFeatures, (std::vector<std::string>{"tcp", "udp"}));
  EXPECT_FALSE(offer.Validate(false));
  // Puts the three changed members back to their defaults and compares the whole, so a change to
  // any other limit would show up here.
  Limits rest = offer;
  rest.RoutingRevision = 0;
  rest.Features = DefaultLimits().Features;
  rest.RequiredFeatures = DefaultLimits().RequiredFeatures;
  EXPECT_EQ(rest, DefaultLimits());
}

}  // namespace
}  // namespace korvel::core::draxo
