#include "windows/host/entry/log_level.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/log/capture.h"
#include "lib/log/log.h"

namespace korvel::runner {
namespace {

struct LevelCase {
  const char* setting;
  log::Level threshold;
  bool warned;
};

TEST(LogLevelTest, InfoUnlessTheEnvironmentNamesALevel) {
  const log::Level saved = log::threshold();
  const std::vector<LevelCase> cases = {
      {nullptr, log::Level::Info, false},      {"", log::Level::Info, false},
      {"debug", log::Level::Debug, false},     {"warning", log::Level::Warning, false},
      {"error", log::Level::Error, false},     {"info", log::Level::Info, false},
      {"DEBUG", log::Level::Info, true},       {"loud", log::Level::Info, true},
  };
  for (const LevelCase& c : cases) {
    log::setThreshold(log::Level::Debug);
    log::ScopedLogCapture logs;
    ApplyLogLevel(c.setting);
    EXPECT_EQ(log::threshold(), c.threshold) << (c.setting ? c.setting : "(unset)");
    EXPECT_EQ(logs.count("runner"), c.warned ? 1u : 0u) << (c.setting ? c.setting : "(unset)");
    if (c.warned) {
      EXPECT_EQ(logs.lines().front().level, log::Level::Warning);
      EXPECT_EQ(logs.lines().front().text, std::string("KORVEL_LOG_LEVEL=") + c.setting +
                                               " is no log level (debug, info, warning, error); logging at info");
    }
  }
  log::setThreshold(saved);
}

// Routine lines (debug) are dropped at the program's default, what it says it does is kept.
TEST(LogLevelTest, TheDefaultDropsDebugLines) {
  const log::Level saved = log::threshold();
  log::ScopedLogCapture logs;
  ApplyLogLevel(nullptr);
  log::debug("vpn_bridge", "status answered: disconnected");
  log::info("host", "shutdown: engine");
  log::setThreshold(saved);
  EXPECT_EQ(logs.formatted(), std::vector<std::string>{"[host] shutdown: engine"});
}

}  // namespace
}  // namespace korvel::runner
