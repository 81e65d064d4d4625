// The ladder position from the server's trial status: the stage, the seconds allowed in it and
// the second stage's length, for each kind of session.

#include "app/features/nopay/flow_bc/ladder/nopay_c_ladder.h"

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

// One row of the table: the status fields the ladder reads, the length of the first stage, and the
// whole result expected from them.
struct LadderCase {
  const char* name;
  std::int64_t sessionNo;
  bool bonusGranted;
  bool connected;
  std::int64_t allowedS;
  std::int64_t capS;
  std::int64_t stage1Minutes;
  NopayCLadder expected;
};

TEST(NopayCLadderTest, StageSecondsAndSecondStageLength) {
  // A first stage of 5 minutes is 300 s, so a cap of 1800 leaves 1500 s, which is 25 minutes. The
  // rows with a cap of 300 or 120 leave nothing and reach 25 through the default instead.
  const LadderCase cases[] = {
      {"first session, not connected yet", 1, false, false, 300, 1800, 5, {0, std::nullopt, 25}},
      {"first session, connected", 1, false, true, 300, 1800, 5, {1, 300, 25}},
      {"first session, connected, nothing allowed", 1, false, true, 0, 1800, 5, {1, std::nullopt, 25}},
      {"bonus granted: allowed minus the first stage", 1, true, true, 1800, 1800, 5, {2, 1500, 25}},
      {"bonus granted, even before a connect", 1, true, false, 1800, 1800, 5, {2, 1500, 25}},
      {"bonus granted, allowed not past the first stage", 1, true, true, 300, 1800, 5, {2, std::nullopt, 25}},
      {"second session", 2, false, false, 1200, 1800, 5, {2, 1200, 25}},
      {"second session wins over the bonus", 2, true, true, 1200, 1800, 5, {2, 1200, 25}},
      {"later session, nothing allowed", 3, false, true, 0, 1800, 5, {2, std::nullopt, 25}},
      {"cap equal to the first stage: default length", 1, false, true, 300, 300, 5, {1, 300, 25}},
      {"cap below the first stage: default length", 1, false, true, 300, 120, 5, {1, 300, 25}},
      {"25.5 minutes left rounds up", 1, false, true, 300, 1830, 5, {1, 300, 26}},
      {"25.4 minutes left rounds down", 1, false, true, 300, 1824, 5, {1, 300, 25}},
      {"another first stage", 1, false, true, 600, 2400, 10, {1, 600, 30}},
  };
  for (const LadderCase& c : cases) {
    SCOPED_TRACE(c.name);
    TrialStatus status;
    status.sessionNo = c.sessionNo;
    status.bonusGranted = c.bonusGranted;
    // The ladder only asks whether a connect time is present, so any fixed moment will do.
    if (c.connected) status.connectedAt = time::WallTime{} + std::chrono::seconds(1700000000);
    status.allowedS = c.allowedS;
    status.capS = c.capS;
    // Equality covers every field, so each row checks the stage, its seconds and the second
    // stage's length at once.
    EXPECT_EQ(nopayCLadder(&status, c.stage1Minutes), c.expected);
  }
}

TEST(NopayCLadderTest, NoStatusIsTheFirstRung) {
  // Both overloads are covered: an empty optional is turned into a null pointer by the inline one,
  // and the next line passes the null pointer directly.
  EXPECT_EQ(nopayCLadder(std::optional<TrialStatus>{}, 5), (NopayCLadder{0, std::nullopt, 25}));
  EXPECT_EQ(nopayCLadder(nullptr, 5), (NopayCLadder{0, std::nullopt, 25}));
}

TEST(NopayCLadderTest, AStatusReadFromTheWireUsesTheDefaultCap) {
  // A status without "cap_s" counts with the 30 minutes the server gives by default.
  const TrialStatus status = TrialStatus::fromJson(json::Json::parse(R"({"session_no": 1, "allowed_s": 300,
      "connected_at": "2027-01-01T05:00:00Z"})"));
  // The default cap is 1800 s; less the 300 s of the first stage that leaves 1500 s, or 25
  // minutes.
  EXPECT_EQ(nopayCLadder(&status, 5), (NopayCLadder{1, 300, 25}));
}

}  // namespace
}  // namespace korvel::app
