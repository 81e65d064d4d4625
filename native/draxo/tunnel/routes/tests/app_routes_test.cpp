#include "native/draxo/tunnel/routes/app_routes.h"

#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace korvel::core::tunnel {
namespace {

using netstack::IpAddress;

// An owner service that answers one text for every flow and records what it was asked.
struct FakeOwners {
  std::shared_ptr<std::mutex> mu = std::make_shared<std::mutex>();
  std::shared_ptr<std::string> answer = std::make_shared<std::string>();
  std::shared_ptr<std::vector<std::string>> asked = std::make_shared<std::vector<std::string>>();

  OwnerResolver resolver() const {
    return [mu = mu, answer = answer, asked = asked](int protocol, const IpAddress& source, std::uint16_t sourcePort,
                                                     const IpAddress& destination, std::uint16_t destinationPort) {
      std::lock_guard lock(*mu);
      asked->push_back(std::to_string(protocol) + " " + source.toString() + ":" + std::to_string(sourcePort) + " " +
                       destination.toString() + ":" + std::to_string(destinationPort));
      return *answer;
    };
  }
  void answerWith(std::string text) {
    std::lock_guard lock(*mu);
    *answer = std::move(text);
  }
  std::vector<std::string> questions() const {
    std::lock_guard lock(*mu);
    return *asked;
  }
};

std::string manyRoutes(int n, std::size_t keyBytes = 0) {
  std::string out = "{";
  for (int i = 0; i < n; ++i) {
    std::string key = std::to_string(i) + ".exe";
    if (keyBytes > key.size()) key = std::string(keyBytes - key.size(), 'k') + key;
    out += (i ? ",\"" : "\"") + key + "\":\"direct\"";
  }
  return out + "}";
}

FlowSource flow(std::string_view source, std::uint16_t port, bool udp = false) {
  return FlowSource{.udp = udp,
                    .source = *IpAddress::parse(source),
                    .sourcePort = port,
                    .destination = *IpAddress::parse("203.0.113.7"),
                    .destinationPort = 443};
}

struct ParseCase {
  const char* name;
  std::string text;
  std::string error;  // empty: accepted
};

class AppRoutesParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(AppRoutesParse, AcceptsOrRefusesWithItsText) {
  time::VirtualClock clock;
  FakeOwners owners;
  auto parsed = parseAppRoutes(GetParam().text, owners.resolver(), clock);
  if (GetParam().error.empty()) {
    ASSERT_TRUE(parsed) << parsed.error().message();
    EXPECT_NE(*parsed, nullptr);
  } else {
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message(), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppRoutesParse,
    ::testing::Values(
        ParseCase{"Direct", R"({"a.exe":"direct"})", ""},
        ParseCase{"EighteenDigitExit", R"({"a.exe":"123456789012345678"})", ""},
        ParseCase{"OneDigitExit", R"({"a.exe":"7"})", ""},
        ParseCase{"SpacesAround", "  {\"a.exe\":\"42\"}\n", ""},
        ParseCase{"FiveHundredTwelve", manyRoutes(512), ""},
        ParseCase{"LongestKey", manyRoutes(1, 1024), ""},
        ParseCase{"WordRoute", R"({"a.exe":"vpn"})", "invalid app route"},
        ParseCase{"ZeroRoute", R"({"a.exe":"0"})", "invalid app route"},
        ParseCase{"LeadingZero", R"({"a.exe":"0123"})", "invalid app route"},
        ParseCase{"NineteenDigits", R"({"a.exe":"1234567890123456789"})", "invalid app route"},
        ParseCase{"SignedNumber", R"({"a.exe":"+12"})", "invalid app route"},
        ParseCase{"EmptyRoute", R"({"a.exe":""})", "invalid app route"},
        ParseCase{"CapitalDirect", R"({"a.exe":"Direct"})", "invalid app route"},
        ParseCase{"NumberValue", R"({"a.exe":12})", "invalid app route"},
        ParseCase{"ObjectValue", R"({"a.exe":{}})", "invalid app route"},
        ParseCase{"EmptyKey", R"({"":"direct"})", "invalid app route"},
        ParseCase{"KeyTooLong", manyRoutes(1, 1025), "invalid app route"},
        ParseCase{"EveryKeyTooLong", manyRoutes(3, 1025), "invalid app route"},
        ParseCase{"NotAnObject", R"(["a.exe"])", "invalid app route"},
        ParseCase{"TooMany", manyRoutes(513), "too many app routes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppRoutesParse, StrictReaderErrorsPassUnchanged) {
  time::VirtualClock clock;
  FakeOwners owners;
  for (std::string text : {std::string("{"), std::string(R"({"a.exe":"1","a.exe":"2"})")}) {
    auto parsed = parseAppRoutes(text, owners.resolver(), clock);
    ASSERT_FALSE(parsed) << text;
    EXPECT_NE(parsed.error().message(), "invalid app route") << text;
    EXPECT_NE(parsed.error().message(), "too many app routes") << text;
    EXPECT_FALSE(parsed.error().message().empty()) << text;
  }
}

TEST(AppRoutesParse, NothingToRouteGivesNoSet) {
  time::VirtualClock clock;
  FakeOwners owners;
  for (std::string text : {"", "   ", "{}", " \t{}\n"}) {
    auto parsed = parseAppRoutes(text, owners.resolver(), clock);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(*parsed, nullptr) << text;
  }
  auto withoutOwner = parseAppRoutes(R"({"a.exe":"direct"})", OwnerResolver(), clock);
  ASSERT_TRUE(withoutOwner);
  EXPECT_EQ(*withoutOwner, nullptr);
}

TEST(AppRoutesParse, KeysDifferingInCaseOrSlashAreOneApplication) {
  time::VirtualClock clock;
  FakeOwners owners;
  auto parsed = parseAppRoutes(R"({"C:/Apps/X.exe":"direct","c:\\apps\\x.EXE":"direct"})", owners.resolver(), clock);
  ASSERT_TRUE(parsed);
  ASSERT_NE(*parsed, nullptr);
  EXPECT_EQ((*parsed)->size(), 1u);
  EXPECT_EQ((*parsed)->routeOf("c:\\apps\\x.exe"), "direct");
  EXPECT_EQ((*parsed)->routeOf("C:/APPS/x.exe"), "direct");
}

struct HintCase {
  const char* name;
  std::string routes;
  std::string ownerAnswer;
  std::string hint;
};

class AppRoutesHint : public ::testing::TestWithParam<HintCase> {};

TEST_P(AppRoutesHint, OwnerIdsAreTriedInOrder) {
  time::VirtualClock clock;
  FakeOwners owners;
  owners.answerWith(GetParam().ownerAnswer);
  auto parsed = parseAppRoutes(GetParam().routes, owners.resolver(), clock);
  ASSERT_TRUE(parsed && *parsed);
  EXPECT_EQ((*parsed)->hintFor(flow("10.203.0.2", 50000)), GetParam().hint);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppRoutesHint,
    ::testing::Values(
        HintCase{"ExactPathFirst", R"({"c:\\x\\app-1.2\\x.exe":"11","c:\\x\\app-*\\x.exe":"22"})",
                 "c:\\x\\app-1.2\\x.exe,c:\\x\\app-*\\x.exe", "11"},
        HintCase{"VersionlessMatchesEveryVersion", R"({"c:\\x\\app-*\\x.exe":"22"})",
                 "c:\\x\\app-9.0.1\\x.exe,c:\\x\\app-*\\x.exe", "22"},
        HintCase{"PartsTrimmedAndNormalised", R"({"c:\\x\\x.exe":"direct"})", " , C:/X/X.EXE ", "direct"},
        HintCase{"UnroutedOwner", R"({"c:\\x\\x.exe":"direct"})", "c:\\y\\y.exe", ""},
        HintCase{"NoOwner", R"({"c:\\x\\x.exe":"direct"})", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppRoutesHint, AsksTheOwnerServiceWithTheFlowsProtocolAndSockets) {
  time::VirtualClock clock;
  FakeOwners owners;
  auto parsed = parseAppRoutes(R"({"a.exe":"direct"})", owners.resolver(), clock);
  ASSERT_TRUE(parsed && *parsed);
  (void)(*parsed)->hintFor(flow("10.203.0.2", 50000, false));
  (void)(*parsed)->hintFor(flow("10.203.0.2", 50001, true));
  EXPECT_EQ(owners.questions(),
            (std::vector<std::string>{"6 10.203.0.2:50000 203.0.113.7:443", "17 10.203.0.2:50001 203.0.113.7:443"}));
}

TEST(AppRoutesHint, AnAnswerIsReusedForFiveSecondsEmptyOnesToo) {
  time::VirtualClock clock;
  FakeOwners owners;
  auto parsed = parseAppRoutes(R"({"a.exe":"direct"})", owners.resolver(), clock);
  ASSERT_TRUE(parsed && *parsed);
  AppRoutes& routes = **parsed;
  const FlowSource source = flow("10.203.0.2", 50000);
  EXPECT_EQ(routes.hintFor(source), "");
  owners.answerWith("a.exe");
  clock.advance(std::chrono::milliseconds(4999));
  EXPECT_EQ(routes.hintFor(source), "");
  EXPECT_EQ(routes.counters()->lookups.load(), 1u);
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(routes.hintFor(source), "direct");
  EXPECT_EQ(routes.counters()->lookups.load(), 2u);
}

TEST(AppRoutesHint, AFlowsEndDropsItsAnswerSoAReusedPortIsLookedUpAgain) {
  time::VirtualClock clock;
  FakeOwners owners;
  auto parsed = parseAppRoutes(R"({"browser.exe":"direct","game.exe":"77"})", owners.resolver(), clock);
  ASSERT_TRUE(parsed && *parsed);
  AppRoutes& routes = **parsed;
  const FlowSource source = flow("10.203.0.2", 50000, true);
  owners.answerWith("browser.exe");
  EXPECT_EQ(routes.hintFor(source), "direct");
  routes.forget(source);
  // Another program binds the same port within the cache's lifetime.
  owners.answerWith("game.exe");
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(routes.hintFor(source), "77");
  EXPECT_EQ(routes.counters()->lookups.load(), 2u);
}

TEST(AppRoutesHint, AnOverfullCacheDropsItsStaleEntriesFirst) {
  time::VirtualClock clock;
  FakeOwners owners;
  owners.answerWith("a.exe");
  auto parsed = parseAppRoutes(R"({"a.exe":"direct"})", owners.resolver(), clock);
  ASSERT_TRUE(parsed && *parsed);
  AppRoutes& routes = **parsed;
  for (std::uint16_t port = 1; port <= kRecentOwnersLimit + 1; ++port) (void)routes.hintFor(flow("10.203.0.2", port));
  clock.advance(ownerCacheTTL - std::chrono::seconds(1));
  const FlowSource fresh = flow("10.203.0.3", 1);
  (void)routes.hintFor(fresh);  // trims nothing: no entry is stale yet, so all go
  const auto before = routes.counters()->lookups.load();
  (void)routes.hintFor(fresh);
  EXPECT_EQ(routes.counters()->lookups.load(), before) << "the newest answer survives the trim";
  (void)routes.hintFor(flow("10.203.0.2", 1));
  EXPECT_EQ(routes.counters()->lookups.load(), before + 1) << "the cleared entries are looked up again";
}

TEST(AppRoutes, StatusNamesTheCounters) {
  time::VirtualClock clock;
  FakeOwners owners;
  auto parsed = parseAppRoutes(R"({"a.exe":"direct","b.exe":"12"})", owners.resolver(), clock);
  ASSERT_TRUE(parsed && *parsed);
  (*parsed)->counters()->hinted.fetch_add(3);
  (*parsed)->counters()->fallback.fetch_add(1);
  EXPECT_EQ((*parsed)->status(), "apps=2 lookups=0 hinted=3 direct=0 fallback=1");
}

}  // namespace
}  // namespace korvel::core::tunnel
