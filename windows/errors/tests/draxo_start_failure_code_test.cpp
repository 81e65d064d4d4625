#include "windows/errors/draxo_start_failure_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/time/rfc3339.h"
#include "native/draxo/engine/profile_checks.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"

namespace korvel::runner {
namespace {

namespace draxo_signing = testing::draxo_signing;

// The replies of a start whose profile the core refused, as the core's own checks word them
// and its C interface answers them.
TEST(DraxoStartFailureCodeTest, TheCoresProfileRefusalsAreInvalidConfigurations) {
  const time::WallTime now = *time::parseRfc3339("2026-12-19T12:00:00Z");
  const draxo_signing::TestTrustRoot root = draxo_signing::TestTrustRoot::generate("draxo-test-1");
  const std::string roots = root.trustRootsText();
  const std::string good = draxo_signing::signProfile(root, draxo_signing::sampleProfile(now)).marshalJSON();
  const std::string stale =
      draxo_signing::signProfile(root, draxo_signing::sampleProfile(now - std::chrono::hours(2))).marshalJSON();
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"not JSON", roots},
      {"\"" + std::string(1000, 'a'), roots},
      {stale, roots},
      {good, "{}"},
  };
  for (const auto& [envelope, trust] : refused) {
    auto settings = core::engine::profileSettings(envelope, trust, now);
    ASSERT_FALSE(settings);
    const std::string reply = "ERR " + settings.error().message();
    EXPECT_EQ(DraxoStartFailureCode(reply), ChannelErrorCode::invalidConfig) << reply;
  }
  ASSERT_TRUE(core::engine::profileSettings(good, roots, now));
}

TEST(DraxoStartFailureCodeTest, CancelledAndOtherFailuresKeepTheirCodes) {
  const struct {
    std::string reply;
    ChannelErrorCode code;
  } cases[] = {
      {"ERR OPERATION_CANCELLED: draxo: start tunnel: context canceled", ChannelErrorCode::connectCancelled},
      {"ERR draxo: start tunnel: draxo error 7 (LimitExceeded): too many flows", ChannelErrorCode::handshakeFailed},
      {"ERR draxo: create wintun adapter: access denied", ChannelErrorCode::handshakeFailed},
      // Only a reply that begins so is the core's refusal of the profile.
      {"draxo: profile rejected: draxo error 4", ChannelErrorCode::handshakeFailed},
      {"ERR", ChannelErrorCode::handshakeFailed},
      {"", ChannelErrorCode::handshakeFailed},
  };
  for (const auto& c : cases) EXPECT_EQ(DraxoStartFailureCode(c.reply), c.code) << c.reply;
}

}  // namespace
}  // namespace korvel::runner
