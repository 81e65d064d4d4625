/*
 * These tests fix how a failed native start turns into a ConnectResult. nativeStartFailure works
 * from a channel error's code, message and measured clock skew, nativeRefusal from the elapsed
 * time when the bridge answered false. hasSignificantClockSkew is checked separately at the
 * 30-minute threshold that the skew rows also straddle.
 */
#include "app/services/draxo/failure/draxo_start_failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace korvel::app {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using toolkit::channels::ChannelError;
using Reason = ConnectResultReason;

TEST(DraxoStartFailureTest, ChannelErrorsBecomeConnectResults) {
  struct Case {
    std::string code;
    std::optional<std::string> message;
    std::optional<time::Duration> skew;
    Reason reason;
    std::string detail;
  };
  // Messages are trimmed, and a blank one counts as missing. ROUTES_NOT_APPLIED without a message
  // keeps its code and colon, while OPERATION_BUSY and CORE_FAILED fall back to
  // DRAXO_START_DECLINED. The skew prefix needs both a profile message and a large skew: 29
  // minutes, or "dial failed" at -45, leaves the text alone. 90 minutes 59 seconds is cut to 90m.
  const std::vector<Case> cases = {
      {"ROUTES_NOT_APPLIED", " gateway gone ", std::nullopt, Reason::platformRejected,
       "ROUTES_NOT_APPLIED: gateway gone"},
      {"ROUTES_NOT_APPLIED", std::nullopt, std::nullopt, Reason::platformRejected, "ROUTES_NOT_APPLIED:"},
      {"CONNECT_CANCELLED", "newer start", std::nullopt, Reason::superseded, "CONNECT_CANCELLED: newer start"},
      // The runner's refusals of a start it never began keep their code in front.
      {"OPERATION_BUSY", "Previous Windows operation has not physically drained", std::nullopt,
       Reason::platformRejected, "OPERATION_BUSY: Previous Windows operation has not physically drained"},
      {"MISSING_BINARY", "draxo_core.dll not found", std::nullopt, Reason::platformRejected,
       "MISSING_BINARY: draxo_core.dll not found"},
      {"OPERATION_BUSY", std::nullopt, std::nullopt, Reason::platformRejected,
       "DRAXO_START_DECLINED: platform error OPERATION_BUSY"},
      {"CORE_FAILED", "  ", std::nullopt, Reason::platformRejected, "DRAXO_START_DECLINED: platform error CORE_FAILED"},
      {"CORE_FAILED", "draxo: expired profile", minutes(-45), Reason::platformRejected,
       "DRAXO_CLOCK_SKEW: draxo: expired profile (clock_skew=-45m)"},
      {"CORE_FAILED", "signed profile was rejected", minutes(90) + std::chrono::seconds(59), Reason::platformRejected,
       "DRAXO_CLOCK_SKEW: signed profile was rejected (clock_skew=90m)"},
      {"CORE_FAILED", "draxo: expired profile", minutes(29), Reason::platformRejected, "draxo: expired profile"},
      {"CORE_FAILED", "draxo: dial failed", minutes(-45), Reason::platformRejected, "draxo: dial failed"},
  };
  for (const Case& c : cases) {
    // The duration stays at 10 ms for each row and appears in none of the expected details.
    const ConnectResult r =
        DraxoStartFailure::nativeStartFailure(ChannelError(c.code, c.message), milliseconds(10), c.skew);
    EXPECT_EQ(r.reason, c.reason) << c.detail;
    EXPECT_EQ(r.detail, c.detail);
  }
}

TEST(DraxoStartFailureTest, AFalseAnswerIsDeclinedUnderTwentyFiveSecondsElseTimedOut) {
  // The limit belongs to the time-out side: 24900 ms is still declined, exactly 25000 ms is timed
  // out.
  EXPECT_EQ(DraxoStartFailure::nativeRefusal(milliseconds(24900)).detail,
            "DRAXO_START_DECLINED: native bridge returned false after 24900 ms");
  EXPECT_EQ(DraxoStartFailure::nativeRefusal(milliseconds(25000)).detail,
            "DRAXO_START_TIMEOUT: native bridge returned false after 25000 ms");
  // Elapsed time is cut to whole milliseconds, not rounded: 1999 microseconds reads as 1 ms.
  EXPECT_EQ(DraxoStartFailure::nativeRefusal(std::chrono::microseconds(1999)).detail,
            "DRAXO_START_DECLINED: native bridge returned false after 1 ms");
  EXPECT_EQ(DraxoStartFailure::nativeRefusal(milliseconds(3)).reason, Reason::platformRejected);
}

TEST(DraxoStartFailureTest, SignificantSkewIsThirtyMinutesEitherWay) {
  // An unknown skew must not count as significant, so a start without a measurement never blames
  // the clock.
  EXPECT_FALSE(DraxoStartFailure::hasSignificantClockSkew(std::nullopt));
  EXPECT_FALSE(DraxoStartFailure::hasSignificantClockSkew(minutes(29)));
  // The threshold is inclusive and applies to the absolute value, so 30 and -30 both count.
  EXPECT_TRUE(DraxoStartFailure::hasSignificantClockSkew(minutes(30)));
  EXPECT_TRUE(DraxoStartFailure::hasSignificantClockSkew(minutes(-30)));
}

}  // namespace
}  // namespace korvel::app
