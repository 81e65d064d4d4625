#include "windows/host/entry/information_options.h"

#include <gtest/gtest.h>

#include <sstream>

#include "windows/host/entry/log_level.h"
#include "windows/host/entry/make_engine_project.h"
#include "windows/host/window/host_window.h"
#include "windows/host/window/runner_ports.h"

namespace korvel::runner {
namespace {

struct OptionCase {
  std::vector<std::string> arguments;
  std::optional<int> code;
  std::string output;  // "usage": ProgramUsage()
};

TEST(InformationOptionsTest, HelpAndVersionAreAnsweredAnyOtherStartIsNot) {
  const std::vector<OptionCase> cases = {
      {{"--help"}, 0, "usage"},
      {{"-h"}, 0, "usage"},
      {{"--headless", "--help"}, 0, "usage"},
      {{"--version"}, 0, "korvel_vpn 1.2.92+379\n"},
      {{"--version", "--help"}, 0, "usage"},
      {{}, std::nullopt, ""},
      {{"--headless", "korvelvpn://connect"}, std::nullopt, ""},
      {{"--korvel-login"}, std::nullopt, ""},
      {{"--helpful"}, std::nullopt, ""},
      {{"korvelvpn://x?--help"}, std::nullopt, ""},
  };
  for (const OptionCase& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(AnswerInformationOption(c.arguments, "1.2.92+379", out), c.code) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(out.str(), c.output == "usage" ? ProgramUsage() : c.output) << ::testing::PrintToString(c.arguments);
  }
}

// The usage names what the program and the app really take, and the settings it reads.
TEST(InformationOptionsTest, TheUsageNamesTheArgumentsTheProgramTakes) {
  const std::string usage = ProgramUsage();
  EXPECT_EQ(usage.rfind("usage: korvel_vpn ", 0), 0u);
  for (const char* name : {"--headless", kLoginLaunchArgument, "--television", "LINK", "--help", "--version",
                           kLogLevelVariable, kDataFolderVariable, kLinuxIpHelperVariable, "XDG_RUNTIME_DIR"}) {
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace korvel::runner
