#pragma once

// Helpers for the painting tests: colour closeness and where screenshots go.
#include "platform/toolkit/ui/foundation/color.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace korvel::toolkit::ui::testing {

// Whether every channel of a and b differs by at most `tolerance`.
inline ::testing::AssertionResult colorNear(Color actual, Color expected, int tolerance) {
  const int d[4] = {actual.alpha() - expected.alpha(), actual.red() - expected.red(),
                    actual.green() - expected.green(), actual.blue() - expected.blue()};
  for (int v : d) {
    if (std::abs(v) > tolerance) {
      return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

// A directory next to the test binary (so inside the build tree) for PNGs the tests write.
inline std::filesystem::path testOutputDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto dir = (ec ? std::filesystem::temp_directory_path() : exe.parent_path()) / "test_output" / "painting";
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace korvel::toolkit::ui::testing
