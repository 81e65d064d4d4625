// The failure classes of the texts the tunnel core really prints: each text below is made
// by the core's own code, as a start failure carries it up to the app.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/draxo/facts/draxo_attempt_facts.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/negotiation.h"

namespace korvel::app {
namespace {

namespace draxo = core::draxo;

TEST(DraxoCoreErrorTextsTest, CodeTextsOfTheCoreGiveTheirCodeClass) {
  draxo::Limits absurd = draxo::DefaultLimits();
  absurd.MaxFlows = 0;
  const runtime::Error bounds = absurd.Validate(false);
  ASSERT_TRUE(bounds);
  const std::vector<std::pair<runtime::Error, std::string>> cases = {
      {draxo::LimitExceeded.err(), "draxo_error_7"},
      {draxo::codeErrorAbout(draxo::LimitExceeded, "control frames for the node beyond 16384 queued"),
       "draxo_error_7"},
      {draxo::codeErrorAbout(draxo::IdleTimeout, "no answer to a ping for over 60000 ms"), "draxo_error_12"},
      {bounds, "draxo_error_1"},
      {bounds.wrap("draxo: start tunnel"), "draxo_error_1"},
      {draxo::Code(999).err().wrap("draxo: start tunnel"), "draxo_error_999"},
      // A code this core has no name for, as a node may send it.
      {draxo::Code(17).err().wrap("draxo: start tunnel"), "draxo_error_17"},
      {draxo::codeErrorAbout(draxo::Code(17), "session closed by the node"), "draxo_error_17"},
  };
  for (const auto& [err, code] : cases) {
    EXPECT_EQ(DraxoAttemptFacts::errorCode(err.message()), code) << err.message();
  }
}

}  // namespace
}  // namespace korvel::app
