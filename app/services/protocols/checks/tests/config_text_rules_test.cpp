#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using F = VPNProtocolFactory;

struct TextCase {
  std::string text;
  bool accepted;
};

void expectAll(const char* rule, bool (*check)(std::string_view), std::initializer_list<TextCase> cases) {
  for (const TextCase& c : cases) EXPECT_EQ(check(c.text), c.accepted) << rule << ": \"" << c.text << "\"";
}

TEST(ConfigTextRules, IntegerText) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  const Case cases[] = {
      {"443", 443},
      {" +443\t", 443},
      {"-7", -7},
      {"0x1BB", 443},
      {"0X1bb", 443},
      {"-0x10", -16},
      {"9223372036854775807", 9223372036854775807LL},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"0x8000000000000000", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"0x", std::nullopt},
      {"1 2", std::nullopt},
      {"44.3", std::nullopt},
      {"++1", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(F::_parseInteger(c.text), c.value) << c.text;
}

TEST(ConfigTextRules, HostsAndEndpoints) {
  expectAll("host", [](std::string_view t) { return F::_isValidHost(t); },
            {{"gateway.example.test", true},
             {" gateway. ", true},
             {"203.0.113.30", true},
             {"2001:db8::1", true},
             {"a-b.c0", true},
             {"under_score.test", false},
             {"-lead.test", false},
             {"trail-.test", false},
             {"double..dot", false},
             {".", false},
             {"", false},
             {std::string(63, 'a') + ".test", true},
             {std::string(64, 'a') + ".test", false},
             {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(61, 'd'),
              true},  // 253 characters
             {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(62, 'd'),
              false},  // 254
             {"[2001:db8::1]", false}});
  expectAll("endpoint", [](std::string_view t) { return F::_isValidEndpoint(t); },
            {{"203.0.113.30:51820", true},
             {"[2001:db8::1]:51820", true},
             {"2001:db8::1:51820", false},
             {"gateway.:443", true},
             {"host:0", false},
             {"host:65536", false},
             {"host:65535", true},
             {"host:", false},
             {":443", false},
             {"host", false},
             {"[]:443", false},
             {"[1]:443", false},
             {"[203.0.113.1]:443", false},
             {"[2001:db8::1]443", false},
             {"[2001:db8::1]:", false},
             {"h_st:443", false},
             {"host:0x1BB", true}});
}

TEST(ConfigTextRules, NetworksAndAddressLists) {
  expectAll("network", F::_isValidNetwork,
            {{"10.0.0.0/24", true},
             {"0.0.0.0/0", true},
             {"10.0.0.0/33", false},
             {"::/0", true},
             {"fd00::/128", true},
             {"fd00::/129", false},
             {"10.0.0.0", false},
             {"/24", false},
             {"10.0.0.0/", false},
             {" 10.0.0.0/24", false},
             {"10.0.0.0/-1", false},
             {"host/24", false}});
  expectAll("address list", [](std::string_view t) { return F::_isValidInterfaceAddressList(t); },
            {{"10.0.0.2", true},
             {"10.0.0.2/32, fd00::2/128", true},
             {"10.0.0.2,", false},
             {"10.0.0.2/40", false},
             {"", false},
             {"host", false}});
}

TEST(ConfigTextRules, KeysAndKeyShapes) {
  const std::string key = "qXCZmO2yVbA3fw9gjgL9E0YbirwRMynr6AtOuZ9Ys6s=";
  expectAll("WireGuard key", [](std::string_view t) { return F::_isValidWireGuardKey(t); },
            {{key, true},
             {" " + key + " ", true},
             {"qXCZmO2yVbA3fw9gjgL9E0YbirwRMynr6AtOuZ9Ys6s", false},  // 43 characters, no fill
             {"0xqalJ3hM6atnT--vgUz9stxq5n5hFo_1Cxm4BudOJg=", true},  // URL-safe alphabet
             {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==", false},  // 31 bytes
             {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==", false},  // 33 bytes
             {"", false}});
  expectAll("strict key shape", F::_isWireGuardKey,
            {{key, true},
             {"tRDJKDcu+jsD1dYCwcxpoA6AV7NeBQXHc651og+rlWI=", true},
             {"tRDJKDcu+jsD1dYCwcxpoA6AV7NeBQXHc651og+rlWJ=", false},  // J is no multiple of 4
             {"0xqalJ3hM6atnT--vgUz9stxq5n5hFo_1Cxm4BudOJg=", false},  // not the standard alphabet
             {"qXCZmO2yVbA3fw9gjgL9E0YbirwRMynr6AtOuZ9Ys6s", false}});
}

TEST(ConfigTextRules, UnsignedNumbersAndRanges) {
  EXPECT_EQ(F::_parseUnsigned(" 65535 ", 65535), 65535u);
  EXPECT_EQ(F::_parseUnsigned("65536", 65535), std::nullopt);
  EXPECT_EQ(F::_parseUnsigned("+5", 65535), std::nullopt);
  EXPECT_EQ(F::_parseUnsigned("0x10", 65535), std::nullopt);
  EXPECT_EQ(F::_parseUnsigned("99999999999999999999999", UINT64_MAX), std::nullopt);

  struct RangeCase {
    const char* text;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> range;
  };
  const RangeCase cases[] = {
      {"5", std::pair{5u, 5u}},
      {"10-20", std::pair{10u, 20u}},
      {"100 - 200", std::pair{100u, 200u}},
      {"20-10", std::nullopt},
      {"4294967295", std::pair{4294967295u, 4294967295u}},
      {"4294967296", std::nullopt},
      {"1-4294967296", std::nullopt},
      {"1-", std::nullopt},
      {"-1", std::nullopt},
      {"1--2", std::nullopt},
      {"1 0-20", std::nullopt},
  };
  for (const RangeCase& c : cases) {
    const auto got = F::_parseHeaderRange(c.text);
    EXPECT_EQ(got ? std::optional(std::pair{got->start, got->end}) : std::nullopt, c.range) << c.text;
  }
}

TEST(ConfigTextRules, CustomFirstPackets) {
  expectAll("packet", F::_isValidCpsPacket,
            {{"<b 0xc0ffee><r 16><t>", true},
             {" <t> <rc 9999>\t<rd 1> ", true},
             {"<b 0xabc>", true},  // an odd number of digits is not looked at
             {"<b 0x>", false},
             {"<r 12345>", false},
             {"<r>", false},
             {"<t> text", false},
             {"<x>", false},
             {"<t", false},
             {"t>", false},
             {"", false},
             {"<b 0xAB<t>", false}});
}

TEST(ConfigTextRules, JsonValuesUuidsAndBase64) {
  const auto value = [](const char* document) { return json::parse(document).value(); };
  struct PortCase {
    const char* document;
    bool valid;
  };
  for (const PortCase& c : std::initializer_list<PortCase>{{"443", true},
                                                           {R"("443")", true},
                                                           {R"(" 0x1BB ")", true},
                                                           {"443.0", false},
                                                           {"0", false},
                                                           {"65536", false},
                                                           {"true", false},
                                                           {"null", false},
                                                           {"-1", false}}) {
    const json::Json v = value(c.document);
    EXPECT_EQ(F::_validPortValue(&v), c.valid) << c.document;
  }
  EXPECT_FALSE(F::_validPortValue(nullptr));

  expectAll("uuid", F::_isValidUuid,
            {{"5b78fa2d-2612-4713-9674-ffe67faba739", true},
             {"5B78FA2D26124713-9674FFE67FABA739", false},
             {"5b78fa2d26124713 9674ffe67faba739", false},
             {"5b78fa2d261247139674ffe67faba739", true},
             {" 5b78fa2d-2612-4713-9674-ffe67faba739 ", true},
             {"5b78fa2d-2612-4713-9674-ffe67faba73", false},
             {"zb78fa2d-2612-4713-9674-ffe67faba739", false}});
  const json::Json uuid = value(R"("5b78fa2d-2612-4713-9674-ffe67faba739")");
  const json::Json number = value("5");
  EXPECT_TRUE(F::_isValidUuidValue(&uuid));
  EXPECT_FALSE(F::_isValidUuidValue(&number));

  EXPECT_EQ(F::_decodeFlexibleBase64(" Y2hhY2hhMjA6cGFzcw "), "chacha20:pass");
  EXPECT_EQ(F::_decodeFlexibleBase64("IGEg"), " a ");  // the result is not trimmed
  EXPECT_EQ(F::_decodeFlexibleBase64("/w"), std::nullopt);  // not UTF-8
  expectAll("credential separator", F::_hasCredentialSeparator,
            {{"aes:pass", true}, {":pass", false}, {"aes:", false}, {"aes", false}, {"a:b:c", true}});

  const json::Json blank = value(R"("  ")");
  const json::Json text = value(R"(" x ")");
  const json::Json notAHost = value(R"("a_b")");
  const json::Json host = value(R"("vpn.example.test")");
  EXPECT_FALSE(F::_isNonBlankString(&blank));
  EXPECT_TRUE(F::_isNonBlankString(&text));
  EXPECT_FALSE(F::_isNonBlankString(&number));
  EXPECT_TRUE(F::_isValidHostValue(&host));
  EXPECT_TRUE(F::_isValidHostValue(&text));
  EXPECT_FALSE(F::_isValidHostValue(&notAHost));
  EXPECT_FALSE(F::_isValidHostValue(&number));
}

TEST(ConfigTextRules, LinkAuthority) {
  struct Case {
    const char* link;
    bool accepted;
  };
  const Case cases[] = {
      {"vless://5b78fa2d-2612-4713-9674-ffe67faba739@203.0.113.9:443", true},
      {"trojan://pw@vpn.example.test:1", true},
      {"trojan://pw@[2001:db8::1]:65535", true},
      {"trojan://pw@vpn.example.test", false},   // no explicit port
      {"trojan://pw@vpn.example.test:", false},  // a bare ":" is no port
      {"trojan://pw@vpn.example.test:0", false},
      {"trojan://vpn.example.test:443", false},  // no user information
      {"trojan://@vpn.example.test:443", false},
      {"trojan://%20@vpn.example.test:443", true},  // as written, not decoded
      {"trojan://pw@a_b.test:443", false},          // not a host
      {"trojan://pw@-a.test:443", false},
  };
  for (const Case& c : cases) {
    const std::optional<text::Url> link = text::Url::parse(c.link);
    ASSERT_TRUE(link) << c.link;
    EXPECT_EQ(F::_hasProxyUriAuthority(*link), c.accepted) << c.link;
  }
}

}  // namespace
}  // namespace korvel::app
