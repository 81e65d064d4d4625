/*
 * Exercises the parser for resolv.conf text and the size-limited file reader that uses the same
 * format. Parsing skips lines it cannot use and cuts off surplus entries, whereas reading a file
 * can fail, so its result must be tested before use.
 */
#include "native/draxo/netplatform/resolver_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace korvel::core::netplatform {
namespace {

netstack::IpAddress ip(const char* text) { return *netstack::IpAddress::parse(text); }

TEST(ResolverConfigTest, ReadsServersAndSearchList) {
  const auto config = parseResolverConfig(
      "# written by the network manager\n"
      "; old style comment\n"
      "nameserver 192.168.1.1\n"
      "nameserver\tfe80::1%eth0\n"
      "nameserver not-an-address\n"
      "nameserver 192.168.1.1\r\n"
      "options edns0\n"
      "search home.test  corp.test\n");
  // Order and duplicates are kept. The tab and the carriage return are treated as blanks, the zone
  // %eth0 is dropped, and the invalid address is skipped without ending the parse.
  EXPECT_EQ(config.servers, (std::vector<netstack::IpAddress>{ip("192.168.1.1"), ip("fe80::1"), ip("192.168.1.1")}));
  EXPECT_EQ(config.domain, "");
  EXPECT_EQ(config.search, (std::vector<std::string>{"home.test", "corp.test"}));
}

TEST(ResolverConfigTest, DomainAndSearchExcludeEachOtherTheLastWins) {
  // The later domain line empties the search list instead of adding to it.
  EXPECT_EQ(parseResolverConfig("search a.test b.test\ndomain home.test\n").search, std::vector<std::string>{});
  EXPECT_EQ(parseResolverConfig("search a.test b.test\ndomain home.test\n").domain, "home.test");
  const auto config = parseResolverConfig("domain home.test\nsearch a.test\n");
  EXPECT_EQ(config.domain, "");
  EXPECT_EQ(config.search, std::vector<std::string>{"a.test"});
}

TEST(ResolverConfigTest, BoundsServersAndSearchEntries) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "nameserver 10.0.0." + std::to_string(i) + "\n";
  text += "search";
  for (int i = 0; i < 40; ++i) text += " s" + std::to_string(i) + ".test";
  const auto config = parseResolverConfig(text);
  // Surplus entries are dropped and the rest is kept; 40 servers do not make the text invalid.
  EXPECT_EQ(config.servers.size(), resolverConfigMaxServers);
  EXPECT_EQ(config.search.size(), resolverConfigMaxSearch);
}

TEST(ResolverConfigTest, RefusesAnOversizedFileAndAMissingOne) {
  char path[] = "/tmp/korvel-resolv-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  {
    std::ofstream out(path);
    // One byte over the limit, and all of it a comment, so only the size can cause the refusal.
    out << std::string(resolverConfigMaxBytes + 1, '#');
  }
  EXPECT_FALSE(readResolverConfig(path));
  {
    std::ofstream out(path, std::ios::trunc);
    out << "nameserver 10.1.2.3\n";
  }
  auto ok = readResolverConfig(path);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->servers, std::vector<netstack::IpAddress>{ip("10.1.2.3")});
  ::unlink(path);
  EXPECT_FALSE(readResolverConfig(path));
}

}  // namespace
}  // namespace korvel::core::netplatform
