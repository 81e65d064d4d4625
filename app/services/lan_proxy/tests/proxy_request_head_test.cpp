#include "app/services/lan_proxy/proxy_request_head.h"

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

struct HeadCase {
  const char* head;
  std::optional<ProxyTarget> target;
};

class ProxyHeadTest : public ::testing::TestWithParam<HeadCase> {};

TEST_P(ProxyHeadTest, FindsTheTarget) {
  EXPECT_EQ(parseProxyHead(GetParam().head), GetParam().target) << GetParam().head;
}

INSTANTIATE_TEST_SUITE_P(
    Heads, ProxyHeadTest,
    ::testing::Values(
        HeadCase{"CONNECT example.net:8443 HTTP/1.1\r\n\r\n", ProxyTarget{"example.net", 8443, true}},
        HeadCase{"connect example.net:8443 HTTP/1.1\r\n\r\n", ProxyTarget{"example.net", 8443, true}},
        HeadCase{"CONNECT example.net HTTP/1.1\r\n\r\n", ProxyTarget{"example.net", 443, true}},
        HeadCase{"CONNECT example.net:https HTTP/1.1\r\n\r\n", ProxyTarget{"example.net", 443, true}},
        HeadCase{"CONNECT a:b:9000 HTTP/1.1\r\n\r\n", ProxyTarget{"a", 9000, true}},
        HeadCase{"CONNECT [2001:db8::1]:993 HTTP/1.1\r\n\r\n", ProxyTarget{"2001:db8::1", 993, true}},
        HeadCase{"CONNECT :443 HTTP/1.1\r\n\r\n", std::nullopt},
        HeadCase{"GET http://example.net/index.html HTTP/1.1\r\nHost: example.net\r\n\r\n",
                 ProxyTarget{"example.net", 80, false}},
        HeadCase{"get http://example.net:8081 HTTP/1.0\r\n\r\n", ProxyTarget{"example.net", 8081, false}},
        HeadCase{"POST https://user:pw@example.net/x?y=1 HTTP/1.1\r\n\r\n", ProxyTarget{"example.net", 80, false}},
        HeadCase{"GET http://[::1]:81/ HTTP/1.1\r\n\r\n", ProxyTarget{"::1", 81, false}},
        HeadCase{"GET http://example.net:x/ HTTP/1.1\r\n\r\n", std::nullopt},
        // An absolute URI is read by the one URL parser: a port past 65535 is no URI.
        HeadCase{"GET http://example.net:99999/ HTTP/1.1\r\n\r\n", std::nullopt},
        HeadCase{"GET HTTP://User@Example.NET:8080?q HTTP/1.1\r\n\r\n", ProxyTarget{"Example.NET", 8080, false}},
        HeadCase{"GET /index.html HTTP/1.1\r\nHost: example.net\r\n\r\n", std::nullopt},
        HeadCase{"GET http:///x HTTP/1.1\r\n\r\n", std::nullopt},
        HeadCase{"GET\r\n\r\n", std::nullopt},
        HeadCase{"GET  http://example.net/ HTTP/1.1\r\n\r\n", std::nullopt}));

TEST(SocksGreetingTest, IsCompleteWithItsMethods) {
  EXPECT_EQ(socksGreetingLength(std::string_view("\x05", 1)), std::nullopt);
  EXPECT_EQ(socksGreetingLength(std::string_view("\x05\x02\x00", 3)), std::nullopt);
  EXPECT_EQ(socksGreetingLength(std::string_view("\x05\x02\x00\x02", 4)), 4u);
  EXPECT_EQ(socksGreetingLength(std::string_view("\x05\x00GET", 5)), 2u);
}

TEST(SocksRequestTest, ReadsEachAddressType) {
  SocksRequest request;
  EXPECT_EQ(parseSocksRequest(std::string_view("\x05\x01\x00\x01\x0a\x00\x00\x07\x01\xbb", 10), request),
            SocksParse::complete);
  EXPECT_EQ(request.length, 10u);
  EXPECT_EQ(request.command, 1);
  EXPECT_EQ(request.target, (ProxyTarget{"10.0.0.7", 443, true}));

  EXPECT_EQ(parseSocksRequest(std::string_view("\x05\x01\x00\x03\x0b" "example.net\x00\x50tail", 22), request),
            SocksParse::complete);
  EXPECT_EQ(request.length, 18u);
  EXPECT_EQ(request.target, (ProxyTarget{"example.net", 80, true}));

  std::string six("\x05\x01\x00\x04", 4);
  six += std::string(15, '\0') + "\x01" + std::string("\x00\x16", 2);
  EXPECT_EQ(parseSocksRequest(six, request), SocksParse::complete);
  EXPECT_EQ(request.target, (ProxyTarget{"::1", 22, true}));

  EXPECT_EQ(parseSocksRequest(std::string_view("\x05\x01\x00\x01\x0a\x00", 6), request), SocksParse::incomplete);
  EXPECT_EQ(parseSocksRequest(std::string_view("\x05\x01\x00\x09\x00\x00\x00", 7), request), SocksParse::malformed);
  EXPECT_EQ(parseSocksRequest(std::string_view("\x04\x01\x00\x01\x00\x00\x00", 7), request), SocksParse::malformed);
}

}  // namespace
}  // namespace korvel::app
