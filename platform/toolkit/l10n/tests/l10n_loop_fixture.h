#pragma once

// A fixture for the facility's tests: a virtual clock with an executor on it, a folder of
// translation files, and records of what the unhandled-error handler and the hooks saw.

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/l10n/tests/translation_folder.h"

namespace korvel::toolkit::l10n::testing {

class L10nLoopTest : public ::testing::Test {
 protected:
  // Declared so that the executor goes before its clock and the recorder outlives both.
  std::vector<std::string> unhandled;
  async::ScopedUnhandledErrorHandler recorder{
      [this](std::exception_ptr e, const std::string&) { unhandled.push_back(async::typeNameOf(e)); }};
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  TranslationFolder folder;
};

}  // namespace korvel::toolkit::l10n::testing
