/*
 * Pins how a Limits record is written to JSON, read back, checked on its own and matched against
 * an offer. Validation and selection tests start from DefaultLimits for an offer and validSettings
 * for a selection, edit them, and compare the resulting code. parseEdited changes the JSON
 * document instead, to reach faults a record cannot hold, such as a missing member or a wrong
 * type. parseLimits decodes first and validates last; its decoder errors stay apart from protocol
 * refusals, neither matching ErrProtocol nor carrying a code.
 */
#include "native/draxo/core/wire/negotiation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/protocol_error.h"
#include "native/draxo/core/wire/strict_json.h"

namespace korvel::core::draxo {
namespace {

// 32 lower-case hex digits, that is 16 bytes. The cases below show that a resume id in upper case
// or one byte shorter is refused.
const std::string kSessionId = "00112233445566778899aabbccddeeff";

// A node's selection that fits the default offer.
Limits validSettings() {
  Limits l = DefaultLimits();
  l.RequiredFeatures.clear();
  l.SessionID = kSessionId;
  return l;
}

// Settings whose wire document differs from the valid one by `edit`.
runtime::Result<Limits> parseEdited(const std::function<void(json::Json&)>& edit) {
  json::Json document = validSettings().toJson();
  edit(document);
  const std::string text = document.dump();
  return parseLimits(crypto::asBytes(text));
}

// The result is optional so that a table can expect std::nullopt where the limits pass.
std::optional<Code> code(const runtime::Error& err) { return codeOf(err); }

TEST(LimitsJSONTest, DefaultOfferDocument) {
  // The whole text is compared, so the order of the members is fixed too. An offer with no session
  // id, no resume id and routing revision 0 leaves those three members out.
  EXPECT_EQ(DefaultLimits().marshalJSON(),
            R"({"protocol":"korvel-draxo","major":1,"minor":0,)"
            R"("features":["tcp","udp","ipv6","routed-icmp","exit-hint-v1"],)"
            R"("required_features":["tcp","udp","ipv6"],"max_payload":65535,"max_tcp_data":16384,)"
            R"("max_datagram":65507,"max_flows":1024,"connection_window":67108864,"stream_window":4194304,)"
            R"("max_stream_window":33554432,"udp_idle_ms":60000,"idle_ping_ms":30000})");
  Limits full = validSettings();
  full.ResumeID = kSessionId;
  full.RoutingRevision = 7;
  // An empty Features is still written, as [], while an empty RequiredFeatures is left out.
  // Writing does not validate: Validate would refuse this record for lacking tcp.
  full.Features = {};
  const std::string text = full.marshalJSON();
  // rfind with position 0 is a prefix test: the resume id and the routing revision must come
  // before the protocol.
  EXPECT_EQ(text.rfind(R"({"resume_id":")" + kSessionId + R"(","routing_revision":7,"protocol")", 0), 0u)
      << text;
  EXPECT_NE(text.find(R"("features":[])"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("session_id":")" + kSessionId + "\""), std::string::npos) << text;
  EXPECT_EQ(text.find("required_features"), std::string::npos) << text;
}

TEST(LimitsJSONTest, StrictJSONFillsTheRecordAndSkipsWhatItDoesNotKnow) {
  Limits offer;
  // StrictJSON alone is more lenient than parseLimits: it takes a null minor and missing members,
  // both of which parseLimits refuses.
  ASSERT_FALSE(
      StrictJSON(crypto::asBytes(R"({"protocol":"korvel-draxo","major":1,"features":["tcp",null],)"
                                 R"("routing_revision":4294967295,"future":{"x":[1]},"minor":null})"),
                 offer));
  EXPECT_EQ(offer.Protocol, "korvel-draxo");
  EXPECT_EQ(offer.Major, 1u);
  // A null inside a list of strings becomes an empty string and keeps its place; Validate is what
  // refuses an empty feature name.
  EXPECT_EQ(offer.Features, (std::vector<std::string>{"tcp", ""}));
  EXPECT_EQ(offer.RoutingRevision, 4294967295);
  // A member of the wrong type fails, and the members after it are still filled.
  Limits partly;
  // On failure the record may be partly filled: major fails as a string, yet max_flows becomes 9.
  // A caller has to look at the error before using any member.
  const runtime::Error err = StrictJSON(crypto::asBytes(R"({"major":"1","max_flows":9})"), partly);
  EXPECT_TRUE(err);
  EXPECT_FALSE(runtime::is(err, ErrProtocol()));
  EXPECT_EQ(partly.MaxFlows, 9u);
}

// The required features of settings are empty and so missing from the text; the reader has to
// accept that and give back an empty list.
TEST(LimitsJSONTest, SettingsRoundTrip) {
  const Limits settings = validSettings();
  auto parsed = parseLimits(crypto::asBytes(settings.marshalJSON()));
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(*parsed, settings);
}

TEST(LimitsValidateTest, ChecksInOrder) {
  struct Case {
    const char* name;
    std::function<void(Limits&)> edit;
    bool settings;
    std::optional<Code> want;
  };
  const std::vector<Case> cases = {
      {"default offer", [](Limits&) {}, false, std::nullopt},
      {"valid settings", [](Limits&) {}, true, std::nullopt},
      {"resume id in upper case",
       [](Limits& l) {
         // The resume feature is added so that the letter case is the only fault left; without it
         // any resume id is refused.
         l.ResumeID = "00112233445566778899AABBCCDDEEFF";
         l.Features.push_back("carrier-resume-v1");
       },
       true, ProtocolError},
      {"resume id of 15 bytes",
       [](Limits& l) {
         // Dropping two hex digits removes one byte, leaving 30 digits for 15 bytes.
         l.ResumeID = kSessionId.substr(2);
         l.Features.push_back("carrier-resume-v1");
       },
       false, ProtocolError},
      {"resume id without the resume feature", [](Limits& l) { l.ResumeID = kSessionId; }, false,
       ProtocolError},
      {"resume id with the resume feature",
       [](Limits& l) {
         l.ResumeID = kSessionId;
         l.Features.push_back("carrier-resume-v1");
       },
       false, std::nullopt},
      {"another protocol", [](Limits& l) { l.Protocol = "korvel-draxo2"; }, false, ProtocolError},
      {"major 2", [](Limits& l) { l.Major = 2; }, false, VersionUnsupported},
      {"minor 9 is never checked", [](Limits& l) { l.Minor = 9; }, false, std::nullopt},
      {"17 features",
       [](Limits& l) {
         // The default offer has 5 features, so x0 to x11 bring it to 17. The names differ, which
         // keeps the rule against duplicates out of the case.
         for (int i = 0; l.Features.size() < 17; ++i) l.Features.push_back("x" + std::to_string(i));
       },
       false, FeatureUnsupported},
      {"a 33-character feature", [](Limits& l) { l.Features.push_back(std::string(33, 'f')); }, false,
       FeatureUnsupported},
      {"a 32-character feature", [](Limits& l) { l.Features.push_back(std::string(32, 'f')); }, false,
       std::nullopt},
      {"an empty feature", [](Limits& l) { l.Features.push_back(""); }, false, FeatureUnsupported},
      {"an upper-case feature", [](Limits& l) { l.Features.push_back("Tcp2"); }, false, FeatureUnsupported},
      {"an underscore", [](Limits& l) { l.Features.push_back("a_b"); }, false, FeatureUnsupported},
      {"a feature twice", [](Limits& l) { l.Features.push_back("udp"); }, false, FeatureUnsupported},
      {"a required feature twice", [](Limits& l) { l.RequiredFeatures.push_back("tcp"); }, false,
       FeatureUnsupported},
      {"no tcp",
       [](Limits& l) {
         l.Features = {"udp"};
         l.RequiredFeatures = {};
       },
       false, FeatureUnsupported},
      {"a required feature not offered", [](Limits& l) { l.RequiredFeatures.push_back("x"); }, false,
       FeatureUnsupported},
      {"max payload 4095", [](Limits& l) { l.MaxPayload = 4095; }, false, ProtocolError},
      {"max tcp data above max payload",
       [](Limits& l) {
         // 8193 is one above the payload limit. MaxDatagram is lowered as well, or its default of
         // 65507 would exceed the payload too.
         l.MaxPayload = 8192;
         l.MaxDatagram = 8192;
         l.MaxTCPData = 8193;
       },
       false, ProtocolError},
      {"max tcp data 1023", [](Limits& l) { l.MaxTCPData = 1023; }, false, ProtocolError},
      {"no flows", [](Limits& l) { l.MaxFlows = 0; }, false, ProtocolError},
      {"4097 flows", [](Limits& l) { l.MaxFlows = 4097; }, false, ProtocolError},
      {"connection window of 64 MiB and one", [](Limits& l) { l.ConnectionWindow = 67108865; }, false,
       ProtocolError},
      {"stream window 65535", [](Limits& l) { l.StreamWindow = 65535; }, false, ProtocolError},
      {"stream window 65536",
       [](Limits& l) {
         // Both members sit at their lower bound at once. The window must also hold a datagram
         // plus 16 bytes, and 1200 + 16 = 1216 fits easily.
         l.StreamWindow = 65536;
         l.MaxDatagram = 1200;
       },
       false, std::nullopt},
      {"stream window above the connection window", [](Limits& l) { l.StreamWindow = l.ConnectionWindow + 1; }, false,
       ProtocolError},
      {"max stream window below the stream window", [](Limits& l) { l.MaxStreamWindow = 4194303; }, false,
       ProtocolError},
      {"udp datagram 1199", [](Limits& l) { l.MaxDatagram = 1199; }, false, ProtocolError},
      {"udp datagram 65508", [](Limits& l) { l.MaxDatagram = 65508; }, false, ProtocolError},
      {"udp datagram above max payload",
       [](Limits& l) {
         // MaxTCPData drops from 16384 to the payload limit itself, which is allowed, so only the
         // datagram is too large, by one byte.
         l.MaxPayload = 8192;
         l.MaxTCPData = 8192;
         l.MaxDatagram = 8193;
       },
       false, ProtocolError},
      {"udp stream window below datagram + 16",
       [](Limits& l) {
         l.StreamWindow = 65536;
         l.MaxDatagram = 65521;
       },
       false, ProtocolError},
      {"no udp, any datagram size",
       [](Limits& l) {
         // The bounds on MaxDatagram apply only when udp is among the features, so 0 passes here.
         // The required list shrinks too, because a required feature must also be offered.
         l.Features = {"tcp"};
         l.RequiredFeatures = {"tcp"};
         l.MaxDatagram = 0;
       },
       false, std::nullopt},
      {"settings without a session id", [](Limits& l) { l.SessionID = ""; }, true, ProtocolError},
      {"settings with udp idle 9999", [](Limits& l) { l.UDPIdleMS = 9999; }, true, ProtocolError},
      {"settings with udp idle 300001", [](Limits& l) { l.UDPIdleMS = 300001; }, true, ProtocolError},
      {"settings with idle ping 120001", [](Limits& l) { l.IdlePingMS = 120001; }, true, ProtocolError},
      {"settings with a required feature", [](Limits& l) { l.RequiredFeatures = {"tcp"}; }, true,
       ProtocolError},
      {"an offer may leave the idle times out",
       [](Limits& l) {
         // Only settings have their idle times checked: udp idle fails at 9999 and 300001 above,
         // but 0 passes in an offer.
         l.UDPIdleMS = 0;
         l.IdlePingMS = 0;
       },
       false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Limits l = c.settings ? validSettings() : DefaultLimits();
    c.edit(l);
    const runtime::Error err = l.Validate(c.settings);
    EXPECT_EQ(code(err), c.want) << err;
  }
}

TEST(LimitsValidateTest, RoutingRevisionsBeyondTheWireAreRefusedByName) {
  // The record holds the revision in a signed 64-bit member, so it can carry 2^32 or -1, which the
  // wire cannot. Validate has to catch both ends.
  for (const std::int64_t revision : {std::int64_t{4294967296}, std::int64_t{-1}}) {
    SCOPED_TRACE(revision);
    Limits offer = DefaultLimits();
    offer.RoutingRevision = revision;
    const runtime::Error err = offer.Validate(false);
    EXPECT_EQ(code(err), ProtocolError);
    EXPECT_NE(err.message().find("routing revision " + std::to_string(revision)), std::string::npos) << err;
  }
  Limits top = DefaultLimits();
  // 2^32 - 1 is the largest revision that passes.
  top.RoutingRevision = 4294967295;
  EXPECT_FALSE(top.Validate(false));
  // Settings naming such a revision never reach the record: the reader refuses the number.
  auto parsed = parseEdited([](json::Json& d) { d["routing_revision"] = std::uint64_t{4294967296}; });
  ASSERT_FALSE(parsed);
  EXPECT_TRUE(runtime::is(parsed.error(), ErrProtocol()));
  EXPECT_NE(parsed.error().message().find("4294967296"), std::string::npos);
}

TEST(ParseLimitsTest, PresenceAndStrictness) {
  struct Case {
    const char* name;
    std::function<void(json::Json&)> edit;
    // True expects a refusal matching ErrProtocol; false expects the settings to parse, not some
    // other kind of error.
    bool protocolError;
  };
  const std::vector<Case> cases = {
      {"without idle_ping_ms", [](json::Json& d) { d.erase("idle_ping_ms"); }, true},
      {"session_id null", [](json::Json& d) { d["session_id"] = nullptr; }, true},
      {"without protocol", [](json::Json& d) { d.erase("protocol"); }, true},
      {"minor null", [](json::Json& d) { d["minor"] = nullptr; }, true},
      {"without the optional keys", [](json::Json& d) { d.erase("routing_revision"); }, false},
      {"a negative number under an unknown key", [](json::Json& d) { d["extra"] = -1; }, true},
      {"an unknown key", [](json::Json& d) { d["extra"] = "ignored"; }, false},
      {"a key in other letter case does not count",
       [](json::Json& d) {
         // Copy before erasing, as the value is gone afterwards. The renamed key counts as unknown
         // and is skipped, so the document fails for lacking idle_ping_ms.
         d["Idle_Ping_MS"] = d["idle_ping_ms"];
         d.erase("idle_ping_ms");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parseEdited(c.edit);
    if (c.protocolError) {
      ASSERT_FALSE(parsed);
      EXPECT_TRUE(runtime::is(parsed.error(), ErrProtocol())) << parsed.error();
    } else {
      EXPECT_TRUE(parsed) << parsed.error();
    }
  }
  const std::string text = validSettings().marshalJSON();
  // The closing brace is cut off and a second max_flows appended as text, since a JSON object
  // built in memory holds a key once. Even the same value, 1024, does not excuse the repetition.
  const std::string doubled = text.substr(0, text.size() - 1) + R"(,"max_flows":1024})";
  EXPECT_TRUE(runtime::is(parseLimits(crypto::asBytes(doubled)).error(), ErrProtocol()));
  const std::string escaped = text.substr(0, text.size() - 1) + R"(,"max_flow\u0073":1024})";
  EXPECT_TRUE(runtime::is(parseLimits(crypto::asBytes(escaped)).error(), ErrProtocol()));
  EXPECT_TRUE(runtime::is(parseLimits(crypto::asBytes("null")).error(), ErrProtocol()));
}

TEST(ParseLimitsTest, DecoderErrorsPassThrough) {
  // Each edit leaves well-formed JSON with a value of the wrong type: a string for a number, a
  // number in a list of strings, a boolean for a string.
  for (const auto& edit : std::vector<std::function<void(json::Json&)>>{
           [](json::Json& d) { d["max_flows"] = "1024"; },
           [](json::Json& d) {
             d["features"] = json::Json::array({"tcp", 1});
           },
           [](json::Json& d) { d["protocol"] = true; },
       }) {
    auto parsed = parseEdited(edit);
    ASSERT_FALSE(parsed);
    EXPECT_FALSE(runtime::is(parsed.error(), ErrProtocol())) << parsed.error();
    EXPECT_FALSE(codeOf(parsed.error())) << parsed.error();
  }
  EXPECT_FALSE(parseLimits(crypto::asBytes("[]")));
  // An array fails in the decoder, unlike the bare null above, which is refused as a protocol
  // error.
  EXPECT_FALSE(runtime::is(parseLimits(crypto::asBytes("[]")).error(), ErrProtocol()));
  // The settings' own checks come last.
  auto invalid = parseEdited([](json::Json& d) { d["max_flows"] = 0; });
  // 0 decodes well as a number and fails only in validation, so this error does carry a code.
  EXPECT_EQ(code(invalid.error()), ProtocolError);
}

TEST(ValidateSelectedTest, SettingsMustFitTheOffer) {
  struct Case {
    const char* name;
    // A case may break the fit from either side: "a larger datagram" lowers the hello to 1500 and
    // leaves the settings at 65507.
    std::function<void(Limits& hello, Limits& settings)> edit;
    std::optional<Code> want;
  };
  const std::vector<Case> cases = {
      {"fits", [](Limits&, Limits&) {}, std::nullopt},
      {"another routing revision", [](Limits&, Limits& s) { s.RoutingRevision = 3; }, PolicyDenied},
      {"the same routing revision",
       [](Limits& h, Limits& s) {
         h.RoutingRevision = 3;
         s.RoutingRevision = 3;
       },
       std::nullopt},
      {"settings that fail their own check", [](Limits&, Limits& s) { s.IdlePingMS = 1; }, ProtocolError},
      {"a feature the hello did not offer",
       [](Limits&, Limits& s) { s.Features.push_back("carrier-resume-v1"); }, FeatureUnsupported},
      {"a required feature not selected",
       [](Limits&, Limits& s) {
         // The default offer requires tcp, udp and ipv6, so a selection without ipv6 fails.
         // Dropping only routed-icmp and exit-hint-v1, as in the next case, is allowed.
         s.Features = {"tcp", "udp"};
       },
       FeatureUnsupported},
      {"fewer features than offered, the required ones kept",
       [](Limits&, Limits& s) {
         s.Features = {"tcp", "udp", "ipv6"};
       },
       std::nullopt},
      {"a larger stream window",
       [](Limits& h, Limits& s) {
         // 1 MiB is offered and 2 MiB selected. The selection is valid by itself, being below its
         // connection window, so the offer alone refuses it.
         h.StreamWindow = 1 << 20;
         s.StreamWindow = 2 << 20;
       },
       ProtocolError},
      {"fewer flows", [](Limits&, Limits& s) { s.MaxFlows = 16; }, std::nullopt},
      {"more flows", [](Limits&, Limits& s) { s.MaxFlows = 2048; }, ProtocolError},
      {"a larger datagram", [](Limits& h, Limits&) { h.MaxDatagram = 1500; }, ProtocolError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both records are rebuilt for each case, because an edit may change either one.
    Limits hello = DefaultLimits();
    Limits settings = validSettings();
    c.edit(hello, settings);
    EXPECT_EQ(code(validateSelected(hello, settings)), c.want);
  }
}

TEST(LimitsTest, DefaultsAreFreshCopiesAndValid) {
  Limits first = DefaultLimits();
  // Clearing one copy must not reach later callers; the next call still returns all 5 features.
  first.Features.clear();
  EXPECT_EQ(DefaultLimits().Features.size(), 5u);
  EXPECT_FALSE(DefaultLimits().Validate(false));
  EXPECT_TRUE(contains({"tcp", "udp"}, "udp"));
  // Feature names are matched exactly, letter case included.
  EXPECT_FALSE(contains({"tcp", "udp"}, "UDP"));
}

}  // namespace
}  // namespace korvel::core::draxo
