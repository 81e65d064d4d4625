#include "app/features/autofix/autofix_trigger.h"

#include <gtest/gtest.h>

#include <string>

#include "app/services/call_results/platform_permission_code.h"

namespace korvel::app {
namespace {

// A connect a platform permission refused is no failure of the tunnel: the trouble-shooter
// leaves it out. Any other failure counts.
TEST(AutofixTriggerTest, ConnectsRefusedByAPlatformPermissionAreNotCounted) {
  struct Case {
    std::string detail;
    bool counted;
  };
  const Case cases[] = {
      {std::string(PlatformPermissionCode::kVpnPermissionDenied), false},
      {std::string(PlatformPermissionCode::kVpnPermissionDenied) + ": the user said no", false},
      {"start failed: " + std::string(PlatformPermissionCode::kSystemExtensionApprovalRequired), false},
      // Only the approval is the user's to give; a failed extension is a failure.
      {std::string(PlatformPermissionCode::kSystemExtensionError), true},
      {"DRAXO_START_TIMEOUT: no answer", true},
  };
  for (const Case& c : cases) {
    AutofixTrigger::resetRecords();
    const int before = AutofixTrigger::revision().value();
    AutofixTrigger::recordConnect("korvel-draxo", {.reason = ConnectResultReason::platformRejected, .detail = c.detail},
                                  "svc-1");
    EXPECT_EQ(AutofixTrigger::revision().value() != before, c.counted) << c.detail;
    EXPECT_EQ(AutofixTrigger::localReason("svc-1") == AutofixLocalReason::connectFailed, c.counted) << c.detail;
  }
  AutofixTrigger::resetRecords();
}

}  // namespace
}  // namespace korvel::app
