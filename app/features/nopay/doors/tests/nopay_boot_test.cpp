#include "app/features/nopay/boot/nopay_boot.h"

#include <gtest/gtest.h>

#include "app/features/nopay/doors/tests/door_world.h"
#include "app/services/api_base/api_endpoint.h"

namespace korvel::app {
namespace {

using Strings = std::vector<std::string>;

// The start-up as the app's entry runs it: the real ApiEndpoint with its hooks, a door list
// over memory preferences and fake secure storage.
class NopayBootTest : public testing::DoorWorldTest {
 protected:
  NopayBootTest() {
    ApiEndpoint::setContext({.executor = &executor, .hosts = hosts});
    NopayBoot::setContext({.hosts = hosts,
                           .doors = testing::testDoorSettings(),
                           .secureStorage = secure,
                           .configuredDoorHosts = [this] { return configured; },
                           .clock = &clock});
  }
  ~NopayBootTest() override {
    NopayBoot::setContext({});
    ApiEndpoint::setContext({});
  }
  static ApiHostSettings testHosts() {
    return {.primaryHost = "api.main.test", .fallbackHost = "api.api2.test", .fallbackDomain = "api2.test",
            .siteMirrorDomain = "site.test"};
  }
  std::vector<std::string> doorBases(const Strings& hosts) {
    Strings out;
    for (const std::string& h : hosts) out.push_back("https://" + h + "/__api/api");
    return out;
  }
  ApiHostSettings hosts = testHosts();
};

TEST_F(NopayBootTest, AFreshInstallOffersTheFallbackDoorsAsEmergencyDoors) {
  configured = {"door.far.example"};
  NopayBoot::install();
  executor.runUntilIdle();
  EXPECT_EQ(ApiEndpoint::emergencyDoors(),
            doorBases({"gate1.site.test", "gate1.api2.test", "gate2.site.test", "gate2.api2.test", "door.far.example"}));
  const Strings candidates = ApiEndpoint::candidates();
  EXPECT_EQ(std::count_if(candidates.begin(), candidates.end(), [](const std::string& b) { return b.find("__api/api") != std::string::npos && b.find("gate") != std::string::npos; }), 0)
      << "no door joins the regular candidates";
}

TEST_F(NopayBootTest, TheScopeDecidesWhetherDoorsJoinTheRegularCandidates) {
  NopayBoot::install();
  auto list = NopayBoot::doorList();
  await(list->update({testing::serverDoor("x1.site.test")}, NopayDoorsScope::nopay));
  const std::string x1 = "https://x1.site.test/__api/api";
  auto has = [](const Strings& list, const std::string& item) { return std::find(list.begin(), list.end(), item) != list.end(); };
  EXPECT_FALSE(has(ApiEndpoint::candidates(), x1));
  EXPECT_TRUE(has(ApiEndpoint::emergencyDoors(), x1));
  EXPECT_TRUE(has(NopayEndpoints::doorBaseTexts(NopayBoot::endpoints()->candidates()), x1));
  EXPECT_FALSE(has(NopayEndpoints::doorBaseTexts(NopayBoot::endpoints()->regularCandidates()), x1));

  await(list->update({testing::serverDoor("x1.site.test")}, NopayDoorsScope::all));
  EXPECT_TRUE(has(ApiEndpoint::candidates(), x1));
  EXPECT_TRUE(has(NopayEndpoints::doorBaseTexts(NopayBoot::endpoints()->regularCandidates()), x1));

  await(list->update({}, NopayDoorsScope::all));
  EXPECT_TRUE(ApiEndpoint::emergencyDoors().empty()) << "after a start without doors every hook is empty";
  EXPECT_FALSE(has(ApiEndpoint::candidates(), x1));
}

TEST_F(NopayBootTest, EndpointCandidatesAreTheFixedBasesThenTrustedDoorsEachOnce) {
  NopayBoot::install();
  auto list = NopayBoot::doorList();
  Door slashed = testing::serverDoor("x1.site.test");
  slashed.base += "/";
  Door untrusted = testing::serverDoor("x2.site.test");
  untrusted.base = "https://x2.site.test:8443/__api/api";
  await(list->update({slashed, untrusted}, NopayDoorsScope::nopay));
  const std::vector<NopayBase> bases = NopayBoot::endpoints()->candidates();
  Strings texts;
  for (const NopayBase& b : bases) texts.push_back(toString(b.via) + " " + b.base);
  const BuiltInBases fixed = BuiltInBases::from(hosts);
  Strings expected = {"NopayVia.primary " + fixed.primary, "NopayVia.fallback " + fixed.fallback,
                      "NopayVia.mirror " + fixed.mirror};
  for (const std::string& r : fixed.regional) expected.push_back("NopayVia.mirror " + trimBase(r));
  for (const std::string& d : doorBases({"x1.site.test", "gate1.site.test", "gate2.site.test"})) {
    expected.push_back("NopayVia.door " + d);
  }
  EXPECT_EQ(texts, expected);
}

TEST_F(NopayBootTest, ASecondInstallChangesNothing) {
  NopayBoot::install();
  auto list = NopayBoot::doorList();
  EXPECT_TRUE(NopayBoot::installed());
  ApiEndpoint::setDoorProviders(nullptr, [] { return Strings{"https://mine.test/api"}; }, nullptr);
  NopayBoot::install();
  EXPECT_EQ(ApiEndpoint::emergencyDoors(), Strings{"https://mine.test/api"}) << "hooks set once";
  EXPECT_EQ(NopayBoot::doorList(), list);
}

TEST_F(NopayBootTest, InstallLoadsTheCacheOfTheLastRun) {
  {
    auto writer = makeList();
    await(writer->update({testing::serverDoor("x1.site.test", "pin-x1")}, NopayDoorsScope::nopay));
  }
  NopayBoot::install();
  executor.runUntilIdle();
  EXPECT_EQ(NopayBoot::doorList()->pins()->pinFor("x1.site.test"), "pin-x1");
  EXPECT_EQ(ApiEndpoint::emergencyDoors().front(), "https://x1.site.test/__api/api");
}

}  // namespace
}  // namespace korvel::app
