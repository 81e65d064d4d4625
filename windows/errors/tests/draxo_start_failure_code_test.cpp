#include "windows/errors/draxo_start_failure_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/time/rfc3339.h"
#include "native/draxo/capi/owned_starts.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/engine/profile_checks.h"
#include "native/draxo/lifecycle/errors.h"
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
    const std::string reply = core::capi::ownedReply(settings.error(), true);
    EXPECT_EQ(DraxoStartFailureCode(reply), ChannelErrorCode::invalidConfig) << reply;
  }
  ASSERT_TRUE(core::engine::profileSettings(good, roots, now));
}

// Every reply below is the core's own, made by its interface's reply function from errors
// its own code makes.
TEST(DraxoStartFailureCodeTest, CancelledAndOtherFailuresKeepTheirCodes) {
  namespace draxo = core::draxo;
  namespace lifecycle = core::lifecycle;
  using core::capi::ownedReply;
  const runtime::Error cancelled = lifecycle::ErrOwnedStartCanceled();
  const struct {
    std::string reply;
    ChannelErrorCode code;
  } cases[] = {
      {ownedReply(cancelled, true), ChannelErrorCode::connectCancelled},
      {ownedReply(cancelled.wrap("draxo: start tunnel"), true), ChannelErrorCode::connectCancelled},
      // The same cancel of a start the runner does not own is no cancelled operation.
      {ownedReply(cancelled, false), ChannelErrorCode::handshakeFailed},
      {ownedReply(lifecycle::ErrCanceled(), true), ChannelErrorCode::handshakeFailed},
      {ownedReply(lifecycle::ErrBusy(), true), ChannelErrorCode::handshakeFailed},
      {ownedReply(draxo::codeErrorAbout(draxo::LimitExceeded, "too many flows").wrap("draxo: start tunnel"), true),
       ChannelErrorCode::handshakeFailed},
      {ownedReply(draxo::Code(17).err().wrap("draxo: start tunnel"), true), ChannelErrorCode::handshakeFailed},
      // A reply that is no error of the core's.
      {"", ChannelErrorCode::handshakeFailed},
  };
  for (const auto& c : cases) EXPECT_EQ(DraxoStartFailureCode(c.reply), c.code) << c.reply;
}

}  // namespace
}  // namespace korvel::runner
