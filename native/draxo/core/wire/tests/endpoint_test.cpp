#include "native/draxo/core/wire/endpoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/crypto/hex.h"
#include "native/draxo/core/wire/protocol_error.h"

namespace korvel::core::draxo {
namespace {

using crypto::Bytes;

Bytes hex(std::string_view digits) { return *crypto::hexDecode(digits); }

Endpoint endpoint(std::string host, std::uint16_t port) {
  Endpoint e;
  e.Host = std::move(host);
  e.Port = port;
  return e;
}

Endpoint withDomain(Endpoint e, std::string domain) {
  e.RoutingDomain = std::move(domain);
  return e;
}

Endpoint withHint(Endpoint e, std::string hint) {
  e.ExitHint = std::move(hint);
  return e;
}

Endpoint echo(std::string host, std::uint16_t port = 1) {
  Endpoint e = endpoint(std::move(host), port);
  e.ICMPEcho = true;
  return e;
}

Endpoint dnsService() {
  Endpoint e;
  e.DNSService = true;
  e.Port = 53;
  return e;
}

std::string label(std::size_t length) { return std::string(length, 'a'); }

// Dot-joined labels of 63 bytes, cut to exactly `length` bytes without a trailing dot.
std::string longName(std::size_t length) {
  std::string name;
  while (name.size() < length) name += (name.empty() ? "" : ".") + label(63);
  name.resize(length);
  if (name.back() == '.') name.back() = 'b';
  return name;
}

TEST(EndpointBinaryTest, GoldenFormsOfEveryKind) {
  struct Case {
    const char* name;
    Endpoint endpoint;
    const char* wire;
  };
  const std::vector<Case> cases = {
      {"ipv4", endpoint("1.2.3.4", 22), "01010203040016"},
      {"ipv6", endpoint("2001:db8::1", 443), "0220010db800000000000000000000000101bb"},
      {"name", endpoint("example.com", 80), "030b6578616d706c652e636f6d0050"},
      {"dns service", dnsService(), "040035"},
      {"echo ipv4", echo("10.0.0.1"), "050a0000010001"},
      {"echo ipv6", echo("::1"), "06000000000000000000000000000000010001"},
      {"ipv4 with domain", withDomain(endpoint("1.2.3.4", 443), "a.io"), "0704612e696f0102030401bb"},
      {"ipv6 with domain", withDomain(endpoint("::2", 80), "b.io"),
       "0804622e696f000000000000000000000000000000020050"},
      {"echo ipv4 with domain", withDomain(echo("10.0.0.1"), "a.io"), "0904612e696f0a0000010001"},
      {"echo ipv6 with domain", withDomain(echo("::3"), "a.io"),
       "0a04612e696f000000000000000000000000000000030001"},
      {"ipv4 with domain and hint", withHint(withDomain(endpoint("1.2.3.4", 22), "a.io"), "42"),
       "0b04612e696f023432010203040016"},
      {"ipv6 with hint only", withHint(endpoint("::1", 22), "7"),
       "0c000137000000000000000000000000000000010016"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto binary = c.endpoint.MarshalBinary();
    ASSERT_TRUE(binary) << binary.error();
    EXPECT_EQ(crypto::hexEncode(*binary), c.wire);
    auto decoded = DecodeEndpoint(*binary);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, c.endpoint);
  }
}

TEST(EndpointBinaryTest, MappedAddressesTravelAsIpv4) {
  struct Case {
    Endpoint endpoint;
    const char* wire;
  };
  for (const Case& c : {Case{endpoint("::ffff:1.2.3.4", 22), "01010203040016"},
                        Case{echo("::ffff:10.0.0.1"), "050a0000010001"},
                        Case{withHint(endpoint("::ffff:1.2.3.4", 22), "9"), "0b000139010203040016"}}) {
    auto binary = c.endpoint.MarshalBinary();
    ASSERT_TRUE(binary) << binary.error();
    EXPECT_EQ(crypto::hexEncode(*binary), c.wire);
  }
  // Kind 2 holding a mapped address reads as the dotted IPv4 form.
  auto decoded = DecodeEndpoint(hex("0200000000000000000000ffff010203040016"));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->Host, "1.2.3.4");
}

TEST(EndpointBinaryTest, EndpointsThatCannotBeWritten) {
  Endpoint dnsWithHost = dnsService();
  dnsWithHost.Host = "1.1.1.1";
  Endpoint dnsWithPort = dnsService();
  dnsWithPort.Port = 80;
  Endpoint echoAndDns = echo("10.0.0.1");
  echoAndDns.DNSService = true;
  Endpoint hintOnEcho = withHint(echo("10.0.0.1"), "5");
  struct Case {
    const char* name;
    Endpoint endpoint;
  };
  const std::vector<Case> cases = {
      {"port 0", endpoint("1.2.3.4", 0)},
      {"dns service on port 80", dnsWithPort},
      {"dns service with a host", dnsWithHost},
      {"echo on port 2", echo("10.0.0.1", 2)},
      {"echo to a name", echo("example.com")},
      {"echo that is also the dns service", echoAndDns},
      {"domain echo on port 2", withDomain(echo("10.0.0.1", 2), "a.io")},
      {"domain with a name host", withDomain(endpoint("example.com", 80), "a.io")},
      {"invalid routing domain", withDomain(endpoint("1.2.3.4", 80), "a_b.io")},
      {"hint with a leading zero", withHint(endpoint("1.2.3.4", 80), "042")},
      {"hint of 19 digits", withHint(endpoint("1.2.3.4", 80), "1234567890123456789")},
      {"hint on an echo target", hintOnEcho},
      {"hint with an invalid domain", withHint(withDomain(endpoint("1.2.3.4", 80), "-a.io"), "5")},
      {"zoned address", endpoint("fe80::1%eth0", 80)},
      {"name with an underscore", endpoint("a_b.example", 80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto binary = c.endpoint.MarshalBinary();
    ASSERT_FALSE(binary);
    EXPECT_TRUE(runtime::is(binary.error(), ErrProtocol()));
  }
  EXPECT_TRUE(withHint(endpoint("1.2.3.4", 80), "123456789012345678").MarshalBinary());
}

TEST(EndpointBinaryTest, RecordsThatDoNotDecode) {
  struct Case {
    const char* name;
    const char* wire;
  };
  const std::vector<Case> cases = {
      {"two bytes", "0100"},
      {"kind 0", "00010203040016"},
      {"kind 13", "0d010203040016"},
      {"port 0", "01010203040000"},
      {"ipv4 one byte short", "010102030016"},
      {"name length that does not add up", "030c6578616d706c652e636f6d0050"},
      {"name with an empty label", "0304612e2e620050"},
      {"dns service on port 80", "040050"},
      {"dns service with a body", "04010035"},
      {"echo on port 2", "050a0000010002"},
      {"domain kind with an empty domain", "07000102030401bb"},
      {"domain longer than the record", "0709612e696f0102030401bb"},
      {"domain echo on port 80", "0904612e696f0a0000010050"},
      {"hint kind with a bad hint", "0b00023031010203040016"},
      {"hint kind with an empty hint", "0b0000010203040016"},
      {"hint lengths that do not add up", "0b00013101020304050016"},
      {"hint kind whose domain runs past the record", "0b08010203040016"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = DecodeEndpoint(hex(c.wire));
    ASSERT_FALSE(decoded);
    EXPECT_TRUE(runtime::is(decoded.error(), ErrProtocol()));
  }
}

TEST(EndpointTextTest, ParseAddresses) {
  struct Case {
    const char* address;
    bool ok;
    const char* host;
    std::uint16_t port;
  };
  const std::vector<Case> cases = {
      {"1.2.3.4:22", true, "1.2.3.4", 22},
      {"[::ffff:1.2.3.4]:22", true, "::ffff:1.2.3.4", 22},
      {"[2001:db8::1]:443", true, "2001:db8::1", 443},
      {"example.com:0080", true, "example.com", 80},
      {"example.com:0", false, "", 0},
      {"example.com:65536", false, "", 0},
      {"example.com:-1", false, "", 0},
      {"example.com:http", false, "", 0},
      {"[fe80::1%eth0]:80", false, "", 0},
      {"bad_name:80", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    auto parsed = ParseEndpoint(c.address);
    ASSERT_EQ(parsed.ok(), c.ok) << parsed.error();
    if (!c.ok) {
      EXPECT_TRUE(runtime::is(parsed.error(), ErrProtocol()));
      continue;
    }
    EXPECT_EQ(*parsed, endpoint(c.host, c.port));
  }
  // The splitter's own failure is not a protocol error.
  for (const char* address : {"1.2.3.4", "::1:80"}) {
    auto parsed = ParseEndpoint(address);
    ASSERT_FALSE(parsed);
    EXPECT_FALSE(runtime::is(parsed.error(), ErrProtocol()));
    EXPECT_TRUE(runtime::is(parsed.error(), runtime::ErrorKind::invalidArgument));
  }
  auto mapped = ParseEndpoint("[::ffff:1.2.3.4]:22");
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->MarshalBinary()->size(), 7u);
}

TEST(EndpointTextTest, StringForms) {
  Endpoint dns = dnsService();
  dns.Host = "ignored";
  dns.Port = 99;
  EXPECT_EQ(dns.String(), "dns-service:53");
  EXPECT_EQ(echo("10.0.0.1").String(), "icmp:10.0.0.1");
  EXPECT_EQ(endpoint("2001:db8::1", 443).String(), "[2001:db8::1]:443");
  EXPECT_EQ(withHint(withDomain(endpoint("1.2.3.4", 22), "a.io"), "5").String(), "1.2.3.4:22");
}

TEST(EndpointSyntaxTest, DomainsAndExitHints) {
  struct Case {
    std::string text;
    bool valid;
  };
  const std::vector<Case> domains = {
      {"example.com", true}, {"A-1.b2", true},
      {longName(253), true}, {label(63), true},
      {"", false},           {longName(254), false},
      {label(64), false},    {"a..b", false},
      {"a.", false},         {".a", false},
      {"-a.b", false},       {"a-.b", false},
      {"a_b", false},        {"caf\xc3\xa9.fr", false},
      {"a b", false},
  };
  for (const Case& c : domains) EXPECT_EQ(validDomain(c.text), c.valid) << c.text;
  const std::vector<Case> hints = {
      {"1", true},   {"123456789012345678", true},   {"", false},   {"0", false},
      {"01", false}, {"1234567890123456789", false}, {"1a", false}, {"-1", false},
  };
  for (const Case& c : hints) EXPECT_EQ(ValidExitHint(c.text), c.valid) << c.text;
}

TEST(EndpointBinaryTest, LongestRecord) {
  auto binary =
      withHint(withDomain(endpoint("2001:db8::1", 443), longName(253)), "123456789012345678").MarshalBinary();
  ASSERT_TRUE(binary);
  EXPECT_EQ(binary->size(), kMaxEndpointBinary);
  EXPECT_TRUE(DecodeEndpoint(*binary));
}

}  // namespace
}  // namespace korvel::core::draxo
