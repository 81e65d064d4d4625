#include "app/services/draxo/failure/draxo_diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/testing/app_loop_test.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using korvel::testing::fakes::Reply;
using toolkit::channels::EncodableList;
using toolkit::channels::EncodableValue;

class DraxoDiagnosticsTest : public testing::AppLoopTest {
 protected:
  std::vector<std::string> lines() {
    return await(DraxoDiagnostics::lines(DraxoVPNProtocol::kChannel, runner.appMessenger()));
  }
  korvel::testing::fakes::FakeRunner runner{executor};
};

TEST_F(DraxoDiagnosticsTest, ReadsTheJournalLinesAndBoundsThem) {
  EncodableList journal{EncodableValue("first"), EncodableValue(std::string(5000, 'x') + "tail")};
  runner.draxo.script("diagnostics", {Reply::value(EncodableValue(journal))});
  const std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "first");
  EXPECT_EQ(got[1], std::string(DraxoDiagnostics::kMaxLineBytes, 'x'));

  EncodableList many(DraxoDiagnostics::kMaxLines + 5, EncodableValue("l"));
  runner.draxo.script("diagnostics", {Reply::value(EncodableValue(many))});
  EXPECT_EQ(lines().size(), DraxoDiagnostics::kMaxLines);
}

TEST_F(DraxoDiagnosticsTest, AnythingButAListOfTextsGivesNoLines) {
  const std::vector<Reply> replies = {
      Reply::error("CORE_MISSING", "no core"),
      Reply::value(EncodableValue()),
      Reply::value(EncodableValue("one text")),
      Reply::value(EncodableValue(EncodableList{EncodableValue("a"), EncodableValue(std::int64_t{3})})),
  };
  for (const Reply& reply : replies) {
    runner.draxo.script("diagnostics", {reply});
    EXPECT_TRUE(lines().empty());
  }
}

TEST_F(DraxoDiagnosticsTest, ClearAsksTheRunnerAndIgnoresFailures) {
  runner.draxo.script("clearDiagnostics", {Reply::error("CORE_MISSING", "no core")});
  const toolkit::async::Future<void> cleared =
      DraxoDiagnostics::clear(DraxoVPNProtocol::kChannel, runner.appMessenger());
  settle(cleared);
  EXPECT_FALSE(cleared.error());
  EXPECT_EQ(runner.draxo.callCount("clearDiagnostics"), 1u);
}

}  // namespace
}  // namespace korvel::app
