#include "app/services/api/zel_local_failure_code.h"

#include <gtest/gtest.h>

#include <string>

#include "app/services/call_results/platform_permission_code.h"

namespace korvel::app {
namespace {

// The platform's permission codes are recognised as the one table spells them, alone or
// followed by ":" and a detail, never as the start of a longer word.
TEST(ZelLocalFailureCodeTest, ThePlatformPermissionCodesAreTheTablesOwn) {
  for (const std::string_view code :
       {PlatformPermissionCode::kSystemExtensionAppLocation, PlatformPermissionCode::kSystemExtensionApprovalRequired,
        PlatformPermissionCode::kSystemExtensionError, PlatformPermissionCode::kVpnPermissionDenied}) {
    const std::string text(code);
    EXPECT_EQ(zelLocalFailureCode(text), text);
    EXPECT_EQ(zelLocalFailureCode("  " + text + ": refused by the user "), text);
    EXPECT_EQ(zelLocalFailureCode(text + "X"), std::nullopt);
  }
}

}  // namespace
}  // namespace korvel::app
