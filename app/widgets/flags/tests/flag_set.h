#pragma once

// Where the flag tests find the flag set: the app's folder in the source tree, whose
// assets/flags scripts/setup-flags fills. A developer's checkout without the set skips the
// tests that draw flags; under CI=true a missing set is a failure.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/widgets/flags/flag_image.h"
#include "testing/support/peer.h"
#include "testing/support/source_root.h"

namespace korvel::app::flag_testing {

inline std::filesystem::path appFolder() { return korvel::testing::sourceRoot() / "app"; }

inline bool flagSetPresent() { return std::filesystem::exists(appFolder() / flagAssetName("de")); }

}  // namespace korvel::app::flag_testing

#define KORVEL_REQUIRE_FLAG_SET()                                                               \
  do {                                                                                          \
    if (!::korvel::app::flag_testing::flagSetPresent()) {                                       \
      if (::korvel::testing::runningUnderCi()) FAIL() << "no flag set under CI (run scripts/setup-flags)"; \
      GTEST_SKIP() << "no flag set (run scripts/setup-flags)";                                  \
    }                                                                                           \
  } while (0)
