/*
 * Checks how v2rayDocument turns a configuration written for Xray into one for V2Ray. A result
 * carries either the rewritten text or, in unsupported or invalid, the sign that there is none.
 * The expected documents are compared as exact text, so key order and spacing count as well as
 * values.
 */
#include "tools/proxy_engines/v2ray_document.h"

#include <gtest/gtest.h>

namespace korvel::tools::proxy_engines {
namespace {

// The length limit passed to v2rayDocument, 1 MiB, far above these documents; the last test passes
// 10 instead.
constexpr std::size_t kBound = 1 << 20;

// Takes one outbound object or several joined by commas, and wraps input and expected output
// alike, which also shows that the inbounds pass through unchanged.
std::string outbound(const std::string& body) {
  return R"({"inbounds":[{"port":10808,"listen":"127.0.0.1","protocol":"socks"}],"outbounds":[)" + body + "]}";
}

TEST(V2rayDocumentTest, WhatOnlyXrayHasIsRefusedWithItsName) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"protocol":"vless","settings":{"vnext":[{"address":"a","port":443,"users":[{"id":"x","encryption":"none","flow":"xtls-rprx-vision"}]}]}})",
       "XTLS flow xtls-rprx-vision"},
      {R"({"protocol":"vless","streamSettings":{"network":"tcp","security":"reality","realitySettings":{}}})",
       "security reality"},
      {R"({"protocol":"vless","streamSettings":{"security":"xtls"}})", "security xtls"},
      {R"({"protocol":"vless","streamSettings":{"network":"xhttp","xhttpSettings":{"path":"/"}}})", "xhttpSettings"},
      {R"({"protocol":"vless","streamSettings":{"network":"splithttp"}})", "transport splithttp"},
      {R"({"protocol":"shadowsocks","settings":{"servers":[{"address":"a","port":8388,"method":"2022-blake3-aes-128-gcm","password":"p"}]}})",
       "Shadowsocks method 2022-blake3-aes-128-gcm"},
  };
  // The reason must name the exact feature, and no text may come with it. The assertion guards the
  // dereference after it.
  for (const auto& [body, reason] : cases) {
    const auto made = v2rayDocument(outbound(body), kBound);
    ASSERT_TRUE(made.unsupported) << body;
    EXPECT_EQ(*made.unsupported, reason);
    EXPECT_TRUE(made.text.empty());
  }
}

// An empty flow is dropped, where a named one is refused. The network value raw becomes tcp and
// rawSettings becomes tcpSettings, which the expected text has after security.
TEST(V2rayDocumentTest, XrayNamesBecomeV2raysAndTheRestStays) {
  const auto made = v2rayDocument(
      outbound(R"({"protocol":"vless","settings":{"vnext":[{"address":"a","port":443,"users":[{"id":"x","encryption":"none","flow":""}]}]},"streamSettings":{"network":"raw","rawSettings":{"header":{"type":"none"}},"security":"tls"}})"),
      kBound);
  ASSERT_FALSE(made.unsupported) << *made.unsupported;
  ASSERT_FALSE(made.invalid);
  EXPECT_EQ(made.text, outbound(R"({"protocol":"vless","settings":{"vnext":[{"address":"a","port":443,"users":[{"id":"x","encryption":"none"}]}]},"streamSettings":{"network":"tcp","security":"tls","tcpSettings":{"header":{"type":"none"}}}})"));
}

// The mark appears in decimal, as JSON has no hexadecimal numbers: 0x4B560001 is 1263927297. An
// existing mark of 7 is replaced while tcpFastOpen stays, and streamSettings that are absent or
// null become an object holding just the mark.
TEST(V2rayDocumentTest, EveryOutboundsSocketsCarryTheMarkAndKeepTheirOtherOptions) {
  const auto made = v2rayDocument(
      outbound(R"({"protocol":"vmess","settings":{},"streamSettings":{"network":"ws","sockopt":{"tcpFastOpen":true,"mark":7}}},)"
               R"({"tag":"direct","protocol":"freedom"},{"tag":"block","protocol":"blackhole","streamSettings":null})"),
      kBound, 0x4B560001);
  ASSERT_FALSE(made.unsupported) << *made.unsupported;
  ASSERT_FALSE(made.invalid);
  EXPECT_EQ(made.text,
            outbound(R"({"protocol":"vmess","settings":{},"streamSettings":{"network":"ws","sockopt":{"tcpFastOpen":true,"mark":1263927297}}},)"
                     R"({"tag":"direct","protocol":"freedom","streamSettings":{"sockopt":{"mark":1263927297}}},)"
                     R"({"tag":"block","protocol":"blackhole","streamSettings":{"sockopt":{"mark":1263927297}}})"));
  // Without a mark the socket options stay as written.
  EXPECT_EQ(v2rayDocument(outbound(R"({"tag":"direct","protocol":"freedom"})"), kBound).text,
            outbound(R"({"tag":"direct","protocol":"freedom"})"));
}

// Three separate causes: valid JSON whose top level is an array, JSON cut off early, and a good
// document longer than its limit of 10.
TEST(V2rayDocumentTest, DocumentsThatAreNotObjectsOrTooLong) {
  EXPECT_TRUE(v2rayDocument("[1]", kBound).invalid);
  EXPECT_TRUE(v2rayDocument("{", kBound).invalid);
  EXPECT_TRUE(v2rayDocument(outbound("{}"), 10).invalid);
}

}  // namespace
}  // namespace korvel::tools::proxy_engines
