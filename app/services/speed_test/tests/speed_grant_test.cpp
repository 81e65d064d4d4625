// SpeedGrant::parse: a lease reply is usable only with an "https://<IPv4>:<port>" address
// and nothing else, the point's certificate, exactly 64 MiB and time left by the server's
// clock; without a trusted server clock it cannot be judged.

#include "app/services/speed_test/speed_grant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api/speed_recovery_failure.h"
#include "app/services/api/speed_server_clock.h"
#include "app/services/api_base/api_endpoint.h"
#include "lib/time/http_date.h"
#include "lib/time/virtual_clock.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

// The API hook points at this fixture's clock, so TearDown resets the API while the clock still
// exists.
class SpeedGrantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MyAPI::reset();
    MyAPI::hooks().clock = &clock;
    clock.setWallTime(time::fromUnixMillis(1798000000000));
  }
  void TearDown() override { MyAPI::reset(); }

  // Feeds the server clock a Date header made from the virtual wall time, so server and device
  // agree. The start time is a whole second, so the header's one-second resolution loses nothing.
  void readServerClock() {
    const std::string base = ApiEndpoint::current();
    MyAPI::_speedClock().observe({.currentBase = base,
                                  .date = time::formatHttpDate(clock.wallNow()),
                                  .requestBase = base,
                                  .elapsed = 10ms,
                                  .status = 200,
                                  .url = base + "/health"});
  }

  // A reply that parses as it stands: 67108864 is 64 * 1024 * 1024, and the expiry lies 60 s after
  // the start time of the clock.
  json::Json reply() const {
    return {{"recovery_supported", true},
            {"id", "0123456789abcdef0123456789abcdef"},
            {"token", std::string(64, 'b')},
            {"url", "https://198.51.100.7:19443"},
            {"certificate_pem", "PEM"},
            {"max_bytes", 67108864},
            {"expires", 1798000000 + 60}};
  }

  time::VirtualClock clock;
};

TEST_F(SpeedGrantTest, OnlyAGrantOfTheExactFormWithTimeLeftIsUsable) {
  readServerClock();
  const std::optional<SpeedGrant> grant = SpeedGrant::parse(reply());
  ASSERT_TRUE(grant.has_value());
  EXPECT_EQ(grant->host, "198.51.100.7");
  EXPECT_EQ(grant->port, 19443);
  EXPECT_EQ(grant->token, std::string(64, 'b'));
  EXPECT_EQ(grant->certificatePem, "PEM");

  // The limits are probed from close by: one byte below 64 MiB, the right size as a string, and an
  // expiry equal to the present second, which already counts as no time left.
  const std::vector<std::pair<const char*, json::Json>> refused = {
      {"url", "https://point.example:19443"},
      {"url", "https://198.51.100.7:443"},
      {"url", "https://198.51.100.7:19443/"},
      {"url", "https://198.51.100.7:19443?x=1"},
      {"url", "https://user@198.51.100.7:19443"},
      {"url", "http://198.51.100.7:19443"},
      {"url", "https://[2001:db8::1]:19443"},
      {"url", "https://198.51.100.7"},
      {"max_bytes", 67108863},
      {"max_bytes", "67108864"},
      {"expires", 1798000000},
      {"expires", 1797999000},
      {"certificate_pem", nullptr},
      {"id", 5},
  };
  // Each case changes one key of the good reply, so a refusal can only come from that key.
  for (const auto& [key, value] : refused) {
    json::Json changed = reply();
    changed[key] = value;
    EXPECT_FALSE(SpeedGrant::parse(changed).has_value()) << key << " = " << value.dump();
  }
  // A reply that is no object gives none and does not throw.
  EXPECT_FALSE(SpeedGrant::parse(json::Json::array()).has_value());
}

// Having no reading must throw and not answer none, so callers can tell a clock problem from a bad
// grant.
TEST_F(SpeedGrantTest, WithoutATrustedServerClockTheExpiryCannotBeJudged) {
  try {
    (void)SpeedGrant::parse(reply());
    ADD_FAILURE() << "a grant was judged without a server clock";
  } catch (const SpeedRecoveryFailure& f) {
    EXPECT_EQ(f.code(), "clock_unavailable");
  }
  readServerClock();
  // After 31 s the grant would still have 29 of its 60 s, so the exception comes from the age of
  // the reading and not from the expiry.
  clock.advance(31s);
  EXPECT_THROW((void)SpeedGrant::parse(reply()), SpeedRecoveryFailure) << "a reading is trusted for 30 s";
}

}  // namespace
}  // namespace korvel::app
