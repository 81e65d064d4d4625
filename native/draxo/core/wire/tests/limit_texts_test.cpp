// What a refusal of limits says: the code by number and name, the member, its value and the
// bounds it broke, so that a log line tells which side offered what.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/negotiation.h"
#include "native/draxo/core/wire/protocol_error.h"

namespace korvel::core::draxo {
namespace {

// Settings that pass Validate(true). The default offer would not: settings need a session id and
// may not carry required features, so both are changed here.
Limits validSettings() {
  Limits l = DefaultLimits();
  l.RequiredFeatures.clear();
  l.SessionID = "00112233445566778899aabbccddeeff";
  return l;
}

TEST(LimitTextsTest, ARefusalNamesTheCodeTheMemberItsValueAndItsBounds) {
  struct Case {
    const char* name;
    std::function<void(Limits&)> edit;
    bool settings;
    Code code;
    std::string text;
  };
  // Validate reports a single error, so a case must not trip a second rule by accident. In "no
  // tcp" the required list is emptied as well, because by default it names tcp and ipv6, which
  // {"udp"} lacks too.
  const std::vector<Case> cases = {
      {"absurd flow count", [](Limits& l) { l.MaxFlows = 4000000000u; }, false, ProtocolError,
       "draxo error 1 (ProtocolError): limit max_flows 4000000000 outside 1 to 4096"},
      {"no flows", [](Limits& l) { l.MaxFlows = 0; }, false, ProtocolError,
       "draxo error 1 (ProtocolError): limit max_flows 0 outside 1 to 4096"},
      {"payload too small", [](Limits& l) { l.MaxPayload = 100; }, false, ProtocolError,
       "draxo error 1 (ProtocolError): limit max_payload 100 outside 4096 to 65535"},
      {"tcp data above the payload",
       [](Limits& l) {
         // The upper bound of max_tcp_data is the payload limit in force, hence "1024 to 8192" in
         // the text. MaxDatagram comes down with it, since its default of 65507 would also exceed
         // a payload of 8192.
         l.MaxPayload = 8192;
         l.MaxDatagram = 8192;
         l.MaxTCPData = 9000;
       },
       false, ProtocolError, "draxo error 1 (ProtocolError): limit max_tcp_data 9000 outside 1024 to 8192"},
      {"connection window too large", [](Limits& l) { l.ConnectionWindow = 67108865; }, false, ProtocolError,
       "draxo error 1 (ProtocolError): limit connection_window 67108865 outside 65536 to 67108864"},
      {"stream window above the connection window",
       [](Limits& l) {
         // The stream window is bounded by the connection window of the same record: 2097152 is
         // refused here because the connection window is 1048576, and that value appears as the
         // upper bound.
         l.ConnectionWindow = 1048576;
         l.StreamWindow = 2097152;
       },
       false, ProtocolError,
       "draxo error 1 (ProtocolError): limit stream_window 2097152 outside 65536 to 1048576"},
      {"datagram too small", [](Limits& l) { l.MaxDatagram = 1199; }, false, ProtocolError,
       "draxo error 1 (ProtocolError): limit max_datagram 1199 outside 1200 to 65507"},
      {"idle ping too long", [](Limits& l) { l.IdlePingMS = 120001; }, true, ProtocolError,
       "draxo error 1 (ProtocolError): limit idle_ping_ms 120001 outside 10000 to 120000"},
      {"another protocol", [](Limits& l) { l.Protocol = "other"; }, false, ProtocolError,
       "draxo error 1 (ProtocolError): protocol \"other\" is not \"korvel-draxo\""},
      {"another major version", [](Limits& l) { l.Major = 2; }, false, VersionUnsupported,
       "draxo error 2 (VersionUnsupported): major version 2, not 1"},
      {"no tcp", [](Limits& l) { l.Features = {"udp"}; l.RequiredFeatures.clear(); }, false, FeatureUnsupported,
       "draxo error 3 (FeatureUnsupported): features lack tcp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag picks the starting record and the mode of Validate together. The idle ping case
    // needs settings, as an offer may leave the idle times at 0.
    Limits l = c.settings ? validSettings() : DefaultLimits();
    c.edit(l);
    const runtime::Error err = l.Validate(c.settings);
    EXPECT_EQ(codeOf(err), c.code) << err;
    EXPECT_EQ(err.message(), c.text);
  }
}

TEST(LimitTextsTest, ASelectionBeyondTheOfferNamesBothValues) {
  const Limits offer = DefaultLimits();
  Limits settings = validSettings();
  // One above the offer is 1025, still inside 1 to 4096, so the settings pass their own check and
  // only the comparison with the offer can refuse them.
  settings.MaxFlows = offer.MaxFlows + 1;
  const runtime::Error err = validateSelected(offer, settings);
  EXPECT_EQ(codeOf(err), ProtocolError);
  EXPECT_EQ(err.message(), "draxo error 1 (ProtocolError): limit max_flows " + std::to_string(offer.MaxFlows + 1) +
                               " above the offered " + std::to_string(offer.MaxFlows));
  // Start again from valid settings: the raised max_flows would still break the offer and could be
  // reported in place of the revision.
  settings = validSettings();
  // 7 is a valid revision in itself. It is refused for differing from the offer's 0, which is why
  // the code is PolicyDenied and not ProtocolError.
  settings.RoutingRevision = 7;
  const runtime::Error revision = validateSelected(offer, settings);
  EXPECT_EQ(codeOf(revision), PolicyDenied);
  EXPECT_EQ(revision.message(), "draxo error 4 (PolicyDenied): routing revision 7 in the settings, 0 offered");
}

TEST(LimitTextsTest, SettingsWithoutAMemberNameIt) {
  json::Json document = validSettings().toJson();
  // The member is removed from the JSON document, because a Limits record has no way to show a
  // member as absent, only as 0.
  document.erase("max_flows");
  const std::string text = document.dump();
  const runtime::Result<Limits> parsed = parseLimits(crypto::asBytes(text));
  ASSERT_FALSE(parsed);
  EXPECT_TRUE(runtime::is(parsed.error(), ErrProtocol()));
  EXPECT_NE(parsed.error().message().find("settings lack max_flows"), std::string::npos) << parsed.error();
}

TEST(LimitTextsTest, CodeTextsCarryTheNameOfAKnownCode) {
  EXPECT_EQ(namedCodeText(LimitExceeded), "draxo error 7 (LimitExceeded)");
  EXPECT_EQ(namedCodeText(IdleTimeout), "draxo error 12 (IdleTimeout)");
  // A number without a known name is printed alone, with no empty parentheses after it.
  EXPECT_EQ(namedCodeText(Code(999)), "draxo error 999");
  const runtime::Error about = codeErrorAbout(IdleTimeout, "no answer to a ping");
  EXPECT_EQ(about.message(), "draxo error 12 (IdleTimeout): no answer to a ping");
  // The added explanation changes the text only; the code can still be read back from the error.
  EXPECT_EQ(codeOf(about), IdleTimeout);
}

}  // namespace
}  // namespace korvel::core::draxo
