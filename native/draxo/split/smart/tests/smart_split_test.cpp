#include "native/draxo/split/smart/fallback_memory.h"
#include "native/draxo/split/smart/smart_split.h"

#include "lib/runtime/conn_errors.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

namespace korvel::core::split {
namespace {

using namespace std::chrono_literals;

TEST(SmartSplitEligible, OnlyGlobalUnicastAddresses) {
  struct Case {
    const char* address;
    bool eligible;
  };
  const Case cases[] = {
      {"93.184.216.34", true},  {"::ffff:93.184.216.34", true}, {"2606:4700::1111", true},
      {"192.168.1.10", false},  {"10.203.0.9", false},          {"172.16.5.5", false},
      {"127.0.0.1", false},     {"::1", false},                 {"169.254.1.1", false},
      {"fe80::1", false},       {"fd00::1", false},             {"224.0.0.251", false},
      {"ff02::1", false},       {"0.0.0.0", false},             {"::", false},
      {"255.255.255.255", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(smartSplitEligibleAddress(*netstack::IpAddress::parse(c.address)), c.eligible) << c.address;
  }
}

TEST(SmartSplitFailure, WhichDirectFailuresMoveToTheTunnel) {
  using runtime::Error;
  using runtime::ErrorKind;
  struct Case {
    const char* name;
    Error err;
    bool direct;
    bool firstRead;
  };
  const Case cases[] = {
      {"none", Error{}, false, false},
      {"deadline", Error::make(ErrorKind::deadlineExceeded), true, true},
      {"io timeout", runtime::deadlineError(), true, true},
      {"refused", runtime::socketError(std::make_error_code(std::errc::connection_refused), "connect"), true, true},
      {"reset wrapped", Error::make(ErrorKind::reset).wrap("dial"), true, true},
      {"unreachable", Error::make(ErrorKind::unreachable), true, true},
      {"text only", Error::make(ErrorKind::other, "upstream Timed Out"), true, true},
      {"end of stream", runtime::endOfStreamError(), false, true},
      {"unexpected end", Error::make(ErrorKind::unexpectedEnd), false, true},
      {"no such host", Error::make(ErrorKind::noSuchHost), false, false},
      {"closed", runtime::closedError(), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isSmartSplitDirectFailure(c.err), c.direct) << c.name;
    EXPECT_EQ(shouldFallbackOnFirstReadError(c.err), c.firstRead) << c.name;
  }
}

TEST(ReplayableFirstBytes, PlainRequestsOtherThanGetOrHeadAreNeverSentTwice) {
  struct Case {
    std::string early;
    bool replayable;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", true},
      {"HEAD /x HTTP/1.1\r\n", true},
      {"POST /pay HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", false},
      {"PUT /x HTTP/1.1\r\n", false},
      {"DELETE /x HTTP/1.1\r\n", false},
      {"PATCH", false},                          // a method still being written
      {"GE", true},                              // could only become GET
      {"HEA", true},
      {std::string("\x16\x03\x01\x02\x00", 5), true},  // a TLS client hello
      {"", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replayableFirstBytes(std::as_bytes(std::span(c.early))), c.replayable) << c.early;
  }
}

TEST(FallbackKey, NamesByNameAddressesByAddress) {
  struct Case {
    const char* host;
    const char* ip;
    const char* key;
  };
  const Case cases[] = {{" WWW.Example.com. ", "93.184.216.34", "host:www.example.com"},
                        {"93.184.216.34", "93.184.216.34", "ip:93.184.216.34"},
                        {"", "::ffff:93.184.216.34", "ip:93.184.216.34"},
                        {"[", "2001:db8::1", "host:["}};
  for (const auto& c : cases) EXPECT_EQ(fallbackKey(c.host, c.ip), c.key) << c.host;
}

TEST(FallbackMemory, NameAndAddressGoToTheTunnelForTenMinutes) {
  time::VirtualClock clock;
  fallbackMemory memory(clock);
  EXPECT_FALSE(memory.holds("a.example", "93.184.216.34"));
  memory.mark("a.example", "93.184.216.34");
  EXPECT_TRUE(memory.holds("A.example.", "203.0.113.99"));  // by name
  EXPECT_TRUE(memory.holds("other.example", "93.184.216.34"));  // by address
  EXPECT_TRUE(memory.holds("93.184.216.34", "93.184.216.34"));
  clock.advance(kSmartSplitFallbackTTL - 1ms);
  EXPECT_TRUE(memory.holds("a.example", "203.0.113.99"));
  clock.advance(1ms);
  EXPECT_FALSE(memory.holds("a.example", "93.184.216.34"));
  memory.mark("a.example", "93.184.216.34");  // a later failure writes it again
  EXPECT_TRUE(memory.holds("a.example", "93.184.216.34"));
}

}  // namespace
}  // namespace korvel::core::split
