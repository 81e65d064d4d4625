/*
 * Checks which command lines parseTun2SocksArguments accepts, what it takes from them, and that a
 * refused one leaves an error text.
 */
#include "tools/proxy_engines/tun2socks_arguments.h"

#include <gtest/gtest.h>

namespace korvel::tools::proxy_engines {
namespace {

TEST(Tun2SocksArgumentsTest, TheBridgesCommandLine) {
  std::string error;
  const auto parsed = parseTun2SocksArguments(
      {"-device", "tun://wintun", "-proxy", "socks5://127.0.0.1:10808", "-loglevel", "debug"}, &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->adapterName, "wintun");
  EXPECT_EQ(parsed->proxyHost, netstack::IpAddress::v4(127, 0, 0, 1));
  EXPECT_EQ(parsed->proxyPort, 10808);
  EXPECT_EQ(parsed->logLevel, Tun2SocksLogLevel::debug);
}

TEST(Tun2SocksArgumentsTest, CommandLinesItDoesNotRun) {
  const std::vector<std::vector<std::string>> refused{
      {"-device", "tun://wintun"},
      {"-proxy", "socks5://127.0.0.1:10808"},
      {"-device", "wintun", "-proxy", "socks5://127.0.0.1:10808"},
      {"-device", "tun://wintun", "-proxy", "socks5://192.0.2.1:10808"},
      {"-device", "tun://wintun", "-proxy", "http://127.0.0.1:10808"},
      {"-device", "tun://wintun", "-proxy", "socks5://127.0.0.1:0"},
      {"-device", "tun://wintun", "-proxy", "socks5://127.0.0.1:70000"},
      {"-device", "tun://wintun", "-proxy", "socks5://127.0.0.1:10808", "-loglevel", "loud"},
      {"-device", "tun://wintun", "-proxy", "socks5://127.0.0.1:10808", "-udp"},
  };
  for (const auto& line : refused) {
    std::string error;
    EXPECT_FALSE(parseTun2SocksArguments(line, &error)) << line.back();
    EXPECT_FALSE(error.empty());
  }
}

TEST(Tun2SocksArgumentsTest, EqualsFormsAndDoubleDashes) {
  // The error pointer may be null. The brackets separate the colons of an IPv6 host from the one
  // before the port.
  const auto parsed =
      parseTun2SocksArguments({"--device=tun://wintun", "-proxy=socks5://[::1]:1080"}, nullptr);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->proxyHost, *netstack::IpAddress::parse("::1"));
  EXPECT_EQ(parsed->proxyPort, 1080);
}

}  // namespace
}  // namespace korvel::tools::proxy_engines
