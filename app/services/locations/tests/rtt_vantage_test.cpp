#include "app/services/locations/rtt_vantage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/models/vpn_package_model.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/locations/location_probe.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;

constexpr const char* kNetwork = "eth0=192.168.1.20;wlan0=10.1.2.3";
constexpr const char* kDigest = "19026bae3bf6bdb6";

class OrdinaryProbe : public LocationProbe {
 public:
  async::Task<std::optional<time::Duration>> measure(VpnPackage) override { return answer(); }
  void close() override {}

 private:
  static async::Task<std::optional<time::Duration>> answer() { co_return std::nullopt; }
};

class BypassingProbe : public OrdinaryProbe, public TunnelBypassingProbe {
 public:
  bool bypassInUse() const override { return inUse; }
  bool inUse = true;
};

TEST(RttVantageDigestTest, TwoFnvHashesOfTheNetworkText) {
  EXPECT_EQ(RttVantage::networkDigest(""), "811c9dc501000193");
  EXPECT_EQ(RttVantage::networkDigest("a"), "e40c292c8f03236a");
  EXPECT_EQ(RttVantage::networkDigest(kNetwork), kDigest);
}

TEST(RttVantageContextTest, KindLetterTunnelRuleAndCountry) {
  OrdinaryProbe ordinary;
  BypassingProbe bypass;
  BypassingProbe brokenBypass;
  brokenBypass.inUse = false;
  const std::string d = std::string("d:") + kDigest;
  const std::string b = std::string("b:") + kDigest;
  struct Case {
    const char* name;
    RttVantage vantage;
    const LocationProbe* probe;
    std::optional<std::string> context;
  };
  const std::vector<Case> cases = {
      {"direct, country lower-cased", {kNetwork, false, "DE"}, &ordinary, d + ":de"},
      {"no country ends in a colon", {kNetwork, false, std::nullopt}, &ordinary, d + ":"},
      {"tunnel up, ordinary probe", {kNetwork, true, "de"}, &ordinary, std::nullopt},
      {"tunnel up, bypass in use", {kNetwork, true, "de"}, &bypass, b + ":de"},
      {"tunnel up, bypass given up", {kNetwork, true, "de"}, &brokenBypass, std::nullopt},
      {"tunnel down, bypass given up", {kNetwork, false, "de"}, &brokenBypass, d + ":de"},
      {"unknown network", {"", false, "de"}, &ordinary, std::nullopt},
      {"the unknown vantage", RttVantage::unknown(), &bypass, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.vantage.contextFor(*c.probe), c.context) << c.name;
  }
}

TEST(RttVantageTextTest, NeverShowsTheFingerprint) {
  const RttVantage vantage{kNetwork, false, "de"};
  const std::string text = vantage.toString();
  EXPECT_TRUE(text.starts_with("RttVantage(")) << text;
  EXPECT_EQ(text.find("192.168"), std::string::npos) << text;
  EXPECT_EQ(text.find(kDigest), std::string::npos) << text;
  EXPECT_NE(RttVantage::unknown().toString(), text);
}

TEST(RttVantageCountryTest, FirstClientCountryOfTheCatalogue) {
  VpnCountry de;
  de.id = "de";
  VpnCountry ru;
  ru.id = "ru";
  ru.clientCountry = true;
  VpnCountry kz;
  kz.id = "kz";
  kz.clientCountry = true;
  EXPECT_EQ(RttVantage::countryOf({de, ru, kz}), "ru");
  EXPECT_FALSE(RttVantage::countryOf({de}));
  EXPECT_FALSE(RttVantage::countryOf({}));
}

class RttVantageReadTest : public testing::AppLoopTest {
 protected:
  ~RttVantageReadTest() override { RttVantage::setSources({}); }

  // Physical network known; interface names as given (the controller's state is the real one).
  void useInterfaces(std::function<async::Future<std::vector<std::string>>()> names,
                     std::optional<std::string> network = std::string(kNetwork)) {
    RttVantage::setSources({.fingerprint = [network] { return async::makeReadyFuture(network); },
                            .controllerConnected = nullptr,
                            .interfaceNames = std::move(names)});
  }
  static std::function<async::Future<std::vector<std::string>>()> names(std::vector<std::string> list) {
    return [list] { return async::makeReadyFuture(list); };
  }

  RttVantage read(std::optional<std::string> country = std::string("de")) {
    return await(RttVantage::read({.country = std::move(country)}));
  }
};

TEST_F(RttVantageReadTest, TunnelFlagFromTheControllerOrAnotherVpnsAdapter) {
  useInterfaces(names({"eth0", "wlan0"}));
  EXPECT_EQ(read(), (RttVantage{kNetwork, false, "de"}));

  useInterfaces(names({"eth0", "tailscale0"}));
  EXPECT_EQ(read(), (RttVantage{kNetwork, true, "de"}));

  // The controller's own tunnel: the interfaces are not even listed.
  int listed = 0;
  useInterfaces([&listed] {
    ++listed;
    return async::makeReadyFuture(std::vector<std::string>{"eth0"});
  });
  MyVPN::state().activeServiceId = "42";
  EXPECT_TRUE(read().tunnel);
  MyVPN::state().activeServiceId.reset();
  MyVPN::state().splitTunnelActive = true;
  EXPECT_TRUE(read().tunnel);
  EXPECT_EQ(listed, 0);
  MyVPN::state().splitTunnelActive = false;
  EXPECT_FALSE(read().tunnel);
  EXPECT_EQ(listed, 1);
}

TEST_F(RttVantageReadTest, AListingThatFailsOrTakesOverASecondCountsAsATunnel) {
  useInterfaces([] {
    return async::makeFailedFuture<std::vector<std::string>>(std::make_exception_ptr(std::runtime_error("no netlink")));
  });
  EXPECT_TRUE(read().tunnel);

  async::Completer<std::vector<std::string>> never;
  useInterfaces([never] { return never.future(); });
  const time::MonoTime start = clock.now();
  async::Future<RttVantage> reading = RttVantage::read({.country = "de"});
  executor.advance(999ms);
  EXPECT_FALSE(reading.isReady());
  const RttVantage vantage = await(reading);
  EXPECT_TRUE(vantage.tunnel);
  EXPECT_EQ(clock.now() - start, 1s);
  EXPECT_EQ(vantage.network, kNetwork);
}

TEST_F(RttVantageReadTest, AnUnknownFingerprintGivesNoContext) {
  useInterfaces(names({"eth0"}), std::nullopt);
  const RttVantage vantage = read(std::nullopt);
  EXPECT_EQ(vantage, (RttVantage{"", false, std::nullopt}));
  EXPECT_FALSE(vantage.contextFor(OrdinaryProbe()));
}

}  // namespace
}  // namespace korvel::app
