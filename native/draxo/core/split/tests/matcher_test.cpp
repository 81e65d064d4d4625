#include "native/draxo/core/split/matcher.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::core::split {
namespace {

Matcher mustMatcher(Plan plan) {
  auto matcher = NewMatcher(std::move(plan));
  EXPECT_TRUE(matcher) << matcher.error().message();
  return std::move(matcher).value();
}

// Rules in priority order; the comment on each says what it is there to show.
Plan samplePlan() {
  return Plan{.Revision = 1,
              .EntryServiceID = "svc",
              .Rules =
                  {
                      {.Domains = {"bank.example"}, .Destination = "direct"},                  // 0
                      {.Networks = {"10.0.0.0/8", "fe80::/10"}, .Destination = "exit-lan"},     // 1
                      {.Networks = {"10.9.9.0/24"}, .Domains = {"*.example.com"}, .Destination = "exit-b"},  // 2
                      {.Domains = {"*.lan", "shop.example"}, .Destination = "exit-3"},          // 3
                      {.Networks = {"2001:db8::/32"}, .Domains = {"ads.example.com"}, .Destination = "block"},  // 4
                      {.Networks = {"10.9.9.0/24"}, .Domains = {"example.com", "bank.example"}, .Destination = "x"},  // 5
                  },
              .Others = "exit-default"};
}

TEST(MatcherTest, IndexOfNamesAndAddresses) {
  const Matcher matcher = mustMatcher(samplePlan());
  struct Case {
    std::string host;
    std::size_t index;
  };
  const Case cases[] = {
      // Names: the entry itself and every name below it; case and one trailing dot ignored.
      {"bank.example", 0},
      {"login.bank.example", 0},
      {"Login.BANK.example.", 0},
      {"login.bank.example..", 6},  // only one dot is dropped
      {"example.com", 2},           // "*.example.com" matches the name itself too
      {"www.example.com", 2},
      {"ads.example.com", 2},  // the earlier rule wins, not the longer entry
      {"notexample.com", 6},
      {"printer.lan", 3},
      {"lan", 3},
      {"shop.example", 3},
      {"example", 6},
      {"", 6},
      {".", 6},
      // Addresses: every prefix that contains them, the lowest rule winning.
      {"10.1.2.3", 1},
      {"10.9.9.9", 1},  // 10.0.0.0/8 in rule 1 beats the longer 10.9.9.0/24 of rule 2
      {"::ffff:10.1.2.3", 1},
      {"fe80::1%eth0", 1},
      {"fe80::1", 1},
      {"2001:db8::1", 4},
      {"11.0.0.1", 6},
      {"2001:db9::1", 6},
      {"10.1.2.3.", 6},  // not an address, and no domain
  };
  for (const Case& c : cases) EXPECT_EQ(matcher.index(c.host), c.index) << c.host;
}

TEST(MatcherTest, DestinationTakesTheLowerRuleOfNameAndAddress) {
  const Matcher matcher = mustMatcher(samplePlan());
  struct Case {
    std::string host;
    std::string ip;
    std::string destination;
  };
  const Case cases[] = {
      {"shop.example", "10.1.2.3", "exit-lan"},         // name rule 3, address rule 1
      {"bank.example", "10.1.2.3", "direct"},           // name rule 0 wins
      {"www.example.com", "192.0.2.1", "exit-b"},
      {"unknown.test", "2001:db8::5", "block"},
      {"unknown.test", "192.0.2.1", "exit-default"},
      {"", "", "exit-default"},
      {"", "10.9.9.1", "exit-lan"},
      {"10.1.2.3", "", "exit-lan"},  // an address given as the host matches as one
  };
  for (const Case& c : cases) EXPECT_EQ(matcher.DestinationFor(c.host, c.ip), c.destination) << c.host << " " << c.ip;
}

TEST(MatcherTest, FirstRuleNamingAPrefixOrDomainOwnsIt) {
  Plan plan{.Rules = {{.Destination = "r0"},
                      {.Destination = "r1"},
                      {.Networks = {"10.1.2.3/8"}, .Domains = {"*.dup.example"}, .Destination = "r2"},
                      {.Destination = "r3"},
                      {.Destination = "r4"},
                      {.Networks = {"10.0.0.0/8"}, .Domains = {"dup.example"}, .Destination = "r5"}}};
  const Matcher matcher = mustMatcher(plan);
  EXPECT_EQ(matcher.index("10.200.1.1"), 2u);  // 10.1.2.3/8 is stored as 10.0.0.0/8
  EXPECT_EQ(matcher.index("dup.example"), 2u);
  EXPECT_EQ(matcher.DestinationFor("a.dup.example", "10.0.0.1"), "r2");
}

TEST(MatcherTest, CatchAllPrefixesAndEmptyPlans) {
  const Matcher all = mustMatcher(Plan{.Rules = {{.Networks = {"0.0.0.0/0"}, .Destination = "v4"},
                                                 {.Networks = {"10.1.0.0/16", "::/0"}, .Destination = "v6"}},
                                       .Others = "o"});
  EXPECT_EQ(all.DestinationFor("", "10.1.2.3"), "v4");
  EXPECT_EQ(all.DestinationFor("", "::ffff:10.1.2.3"), "v4");
  EXPECT_EQ(all.DestinationFor("", "2001:db8::1"), "v6");
  EXPECT_EQ(all.DestinationFor("host.example", ""), "o");

  const Matcher empty = mustMatcher(Plan{.Others = "exit-1"});
  for (const char* host : {"", "example.com", "10.0.0.1", "::1"}) {
    EXPECT_EQ(empty.index(host), 0u);
    EXPECT_EQ(empty.DestinationFor(host, host), "exit-1");
    EXPECT_FALSE(empty.HasDomain(host));
  }
}

TEST(MatcherTest, HasDomainLooksAtNamesOnly) {
  const Matcher matcher = mustMatcher(samplePlan());
  EXPECT_TRUE(matcher.HasDomain("WWW.example.com."));
  EXPECT_TRUE(matcher.HasDomain("lan"));
  EXPECT_FALSE(matcher.HasDomain("example.net"));
  EXPECT_FALSE(matcher.HasDomain("10.1.2.3"));  // in rule 1's network, but no domain
  EXPECT_FALSE(matcher.HasDomain(""));
}

TEST(MatcherTest, RefusesAPlanWithAnInvalidEntry) {
  struct Case {
    Route route;
    std::string message;  // a part of the error text
  };
  const Case cases[] = {
      {{.Networks = {"10.0.0.0/33"}}, "invalid prefix \"10.0.0.0/33\""},
      {{.Networks = {"10.0.0.1"}}, "invalid prefix \"10.0.0.1\""},
      {{.Networks = {""}}, "invalid prefix"},
      {{.Networks = {"fe80::%eth0/10"}}, "invalid prefix"},
      {{.Domains = {"Example.com"}}, "invalid domain"},
      {{.Domains = {"example.com."}}, "invalid domain"},
      {{.Domains = {"localhost"}}, "invalid domain"},
      {{.Domains = {std::string(250, 'a') + ".com"}}, "invalid domain"},
  };
  for (const Case& c : cases) {
    Plan plan{.Rules = {{.Domains = {"ok.example"}, .Destination = "direct"}, c.route}};
    const auto matcher = NewMatcher(plan);
    ASSERT_FALSE(matcher) << c.message;
    EXPECT_NE(matcher.error().message().find(c.message), std::string::npos) << matcher.error().message();
    EXPECT_TRUE(runtime::is(matcher.error(), runtime::ErrorKind::invalidArgument));
  }
}

}  // namespace
}  // namespace korvel::core::split
