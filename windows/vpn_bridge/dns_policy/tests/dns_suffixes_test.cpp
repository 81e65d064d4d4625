#include <gtest/gtest.h>

#include <functional>

#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/dns_policy/dns_suffix.h"
#include "windows/vpn_bridge/dns_policy/inherit_dns_suffixes.h"
#include "windows/vpn_bridge/dns_policy/interface_dns_suffixes.h"
#include "windows/vpn_bridge/dns_policy/tests/dns_policy_world.h"

namespace korvel::runner::dns_policy {
namespace {

namespace pw = platform::win;

using testing::DnsPolicyWorld;
using testing::Lines;
using pw::Win32Error;

TEST(DnsSuffix, Normalisation) {
  const std::pair<std::string, std::string> cases[] = {
      {"Corp.Example.COM.", "corp.example.com"},
      {"lab-1_b.example..", "lab-1_b.example"},
      {"home", "home"},
      {"bad name.example", ""},
      {"caf\xC3\xA9.example", ""},
      {".example", ""},
      {"a..example", ""},
      {"...", ""},
      {"", ""},
      {std::string(253, 'a'), std::string(253, 'a')},
      {std::string(253, 'a') + ".", std::string(253, 'a')},
      {std::string(254, 'a'), ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeDnsSuffix(in), out) << in;
}

TEST(DnsSuffix, CandidatesFillThePrimaryThenAListOfEightWithoutRepeats) {
  DnsSuffixes suffixes;
  AddDnsSuffixCandidate(std::nullopt, suffixes);
  AddDnsSuffixCandidate("not valid!", suffixes);
  EXPECT_EQ(suffixes, DnsSuffixes{});
  AddDnsSuffixCandidate("Corp.Example.", suffixes);
  AddDnsSuffixCandidate("corp.example", suffixes);
  for (int i = 1; i <= 9; ++i) AddDnsSuffixCandidate("s" + std::to_string(i) + ".example", suffixes);
  AddDnsSuffixCandidate("S1.EXAMPLE", suffixes);
  EXPECT_EQ(suffixes.primary, "corp.example");
  EXPECT_EQ(suffixes.list, (std::vector<std::string>{"s1.example", "s2.example", "s3.example", "s4.example",
                                                     "s5.example", "s6.example", "s7.example", "s8.example"}));
}

// The physical interface's suffixes onto the tunnel adapter, through the adapter list and
// the interface DNS settings of the sim host.
TEST(InheritDnsSuffixes, OutcomesOnTheSimHost) {
  struct Case {
    const char* name;
    std::string suffix;
    std::vector<std::string> list;
    std::function<void(DnsPolicyWorld&)> arrange;
    Lines log;
    bool asked;
    std::string domain;
    std::string searchList;
  };
  const Case cases[] = {
      {"suffix and list",
       "Corp.Example.",
       {"lab.example", "CORP.example", "bad entry", "lab.example", "eu.corp.example"},
       {},
       {"step4: adapter DNS suffixes from interface 2: corp.example,lab.example,eu.corp.example"},
       true,
       "corp.example",
       "lab.example,eu.corp.example"},
      {"only a list",
       "",
       {"caf\xC3\xA9.example", "home.arpa", "lan"},
       {},
       {"step4: adapter DNS suffixes from interface 2: home.arpa,lan"},
       true,
       "home.arpa",
       "lan"},
      {"no valid suffix", "bad name", {"..."}, {}, {"step4: physical interface 2 has no DNS suffix"}, false, "", ""},
      {"adapter list unreadable",
       "corp.example",
       {},
       [](auto& w) { w.sim.failNext(pw::sim::IpHelperCall::adapterAddresses, code(Win32Error::genFailure)); },
       {"step4: physical interface 2 has no DNS suffix"},
       false,
       "",
       ""},
      {"system without the settings function",
       "corp.example",
       {},
       [](auto& w) { w.simDns.setAvailable(pw::DnsFunction::setInterfaceDnsSettings, false); },
       {"WARNING: could not give the adapter the local DNS suffixes (127)"},
       true,
       "",
       ""},
      {"settings refused",
       "corp.example",
       {},
       [](auto& w) { w.simDns.failSet(w.tunnel, code(Win32Error::accessDenied)); },
       {"WARNING: could not give the adapter the local DNS suffixes (5)"},
       true,
       "",
       ""},
  };
  for (const auto& c : cases) {
    DnsPolicyWorld world;
    world.sim.setDnsSuffixes(world.ethernet, c.suffix, c.list);
    if (c.arrange) c.arrange(world);
    world.state.adapterSuffixesSet = !c.asked;
    const auto ethernetIndex = world.ip->luidToIndex(world.ethernet).value;
    const auto tunnelIndex = world.ip->luidToIndex(world.tunnel).value;
    ASSERT_EQ(ethernetIndex, 2u);
    system_dns::InterfaceDns dns(*world.dns, *world.ip);
    InheritDnsSuffixes(*world.ip, dns, world.state, world.ports.log, world.tunnel, ethernetIndex, tunnelIndex);
    EXPECT_EQ(world.log, c.log) << c.name;
    EXPECT_EQ(world.state.adapterSuffixesSet, c.asked) << c.name;
    const auto settings = world.simDns.interfaceSettings(world.tunnel);
    ASSERT_TRUE(settings) << c.name;
    EXPECT_EQ(settings->domain, c.domain) << c.name;
    EXPECT_EQ(settings->searchList, c.searchList) << c.name;
    EXPECT_EQ(world.simDns.interfaceSettings(world.ethernet)->domain, "") << c.name;
  }
}

TEST(InheritDnsSuffixes, NoPhysicalInterfaceToTakeThemFrom) {
  DnsPolicyWorld world;
  world.sim.setDnsSuffixes(world.ethernet, "corp.example", {});
  world.sim.setDnsSuffixes(world.tunnel, "corp.example", {});
  const auto tunnelIndex = world.ip->luidToIndex(world.tunnel).value;
  system_dns::InterfaceDns dns(*world.dns, *world.ip);
  // Unknown best interface, the adapter itself, and an index no interface has.
  for (const pw::InterfaceIndex physical : {pw::InterfaceIndex{0}, tunnelIndex, pw::InterfaceIndex{77}}) {
    world.log.clear();
    world.state.adapterSuffixesSet = true;
    InheritDnsSuffixes(*world.ip, dns, world.state, world.ports.log, world.tunnel, physical, tunnelIndex);
    EXPECT_EQ(world.log, Lines{"step4: no physical interface to take DNS suffixes from"}) << physical;
    EXPECT_FALSE(world.state.adapterSuffixesSet) << physical;
  }
  EXPECT_TRUE(world.simDns.setCalls().empty());
}

TEST(ReadInterfaceDnsSuffixes, StatusOfTheLookup) {
  DnsPolicyWorld world;
  world.sim.setDnsSuffixes(world.ethernet, "Corp.Example", {"lab.example"});
  const auto read = ReadInterfaceDnsSuffixes(*world.ip, world.ethernet);
  EXPECT_EQ(read.status, 0u);
  EXPECT_EQ(read.suffixes, (DnsSuffixes{"corp.example", {"lab.example"}}));
  EXPECT_EQ(ReadInterfaceDnsSuffixes(*world.ip, 0x1234).status, code(Win32Error::notFound));
  world.sim.failNext(pw::sim::IpHelperCall::adapterAddresses, code(Win32Error::genFailure));
  EXPECT_EQ(ReadInterfaceDnsSuffixes(*world.ip, world.ethernet).status, code(Win32Error::genFailure));
}

}  // namespace
}  // namespace korvel::runner::dns_policy
