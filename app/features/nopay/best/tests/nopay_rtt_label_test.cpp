// The latency label beside a test-drive location: the city's packages or the country's, and
// keyed for the test drive's rows.

#include "app/features/nopay/best/nopay_rtt_label.h"

#include <gtest/gtest.h>

#include "app/features/best_location/picker/location_rtt_label.h"
#include "app/features/nopay/best/nopay_bypass_probe.h"
#include "app/features/nopay/best/tests/best_page_fixture.h"
#include "app/services/local_stores/tests/local_store_test.h"

namespace korvel::app {
namespace {

using namespace nopay_best_testing;

class NopayRttLabelTest : public testing::LocalStoreTest {
 protected:
  NopayRttLabelTest() {
    LocationRttCache::reset();
    RttVantage::setSources({.fingerprint = [] { return async::makeReadyFuture(std::optional<std::string>("eth0")); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return async::makeReadyFuture(std::vector<std::string>{"eth0"}); }});
    await(LocationRttCache::load());
  }
  ~NopayRttLabelTest() override {
    executor.runUntilIdle();
    RttVantage::setSources({});
    LocationRttCache::reset();
  }
  ScriptedSource source;
};

TEST_F(NopayRttLabelTest, TheCityRowReadsItsOwnPackagesAndTheCountryRowAll) {
  const VpnCountry de = testDriveCatalogue().front();
  const std::vector<VpnCity> cities = de.cities();
  ASSERT_EQ(cities.size(), 2u);
  const VpnCity& berlin = cities[0].id == "ber" ? cities[0] : cities[1];
  LocationRttCache::record("fra-2", 31);
  LocationRttCache::record("ber-1", 58);

  const auto* city = dynamic_cast<const LocationRttLabel*>(NopayRttLabel::of(source, de, &berlin).get());
  ASSERT_NE(city, nullptr);
  EXPECT_EQ(city->props.rtt.ms, 58);
  EXPECT_EQ(city->props.key->describe(), ui::ValueKey<std::string>::make("nopay-rtt-de-ber")->describe());

  const auto* country = dynamic_cast<const LocationRttLabel*>(NopayRttLabel::of(source, de, nullptr).get());
  ASSERT_NE(country, nullptr);
  EXPECT_EQ(country->props.rtt.ms, 31);
  EXPECT_EQ(country->props.key->describe(), ui::ValueKey<std::string>::make("nopay-rtt-de")->describe());
}

TEST_F(NopayRttLabelTest, ThePickerProbeTakesOneBypassSample) {
  LocationProbeHandle handle = NopayRttLabel::probe();
  auto* probe = dynamic_cast<NopayBypassProbe*>(handle.probe.get());
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->samples(), 1);
  EXPECT_EQ(probe->timeout(), std::chrono::seconds(4));
  EXPECT_TRUE(probe->bypass());
  handle.close();
}

}  // namespace
}  // namespace korvel::app
