// The real program's start: asked for its usage or version it answers and ends before it
// takes the session's single instance or starts the engine; run, it logs at info unless
// KORVEL_LOG_LEVEL names another level.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/fakes/app/fake_app_probe.h"
#include "testing/support/spawned_program.h"
#include "windows/host/e2e/tests/program_test_base.h"
#include "windows/host/entry/information_options.h"

namespace korvel::runner {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Program = korvel::testing::SpawnedProgram;

#ifdef KORVEL_VERSION_TEXT
const char* const kVersion = KORVEL_VERSION_TEXT;
#else
const char* const kVersion = "";
#endif

using ProgramStartTest = ProgramTest;

struct AnswerCase {
  std::vector<std::string> arguments;
  std::string output;
};

TEST_F(ProgramStartTest, HelpAndVersionAnswerAtOnceWithoutTakingTheSession) {
  const std::string version = std::string("korvel_vpn ") + kVersion + "\n";
  const std::vector<AnswerCase> cases = {
      {{"--help"}, ProgramUsage()},
      {{"-h"}, ProgramUsage()},
      {{"--version"}, version},
      {{"--headless", "--version"}, version},
  };
  for (const AnswerCase& c : cases) {
    std::vector<std::string> args = {kProgram};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    Program program(args, _env, {.withStdout = true});
    ASSERT_TRUE(program.started());
    // It answers on standard output and logs nothing: no engine, no window, no bridge.
    EXPECT_EQ(program.waitForExit(30s), std::optional<int>(0)) << c.arguments.back() << "\n" << program.output();
    EXPECT_EQ(program.output(), c.output) << c.arguments.back();
    // Neither the single-instance lock nor the hand-over socket was made.
    EXPECT_TRUE(fs::is_empty(_runtime)) << c.arguments.back();
  }
}

struct LevelCase {
  const char* setting;  // nullptr: none
  bool routineLines;
};

TEST_F(ProgramStartTest, AtTheDefaultLogLevelItsRoutineLinesStayOut) {
  const std::vector<LevelCase> cases = {{nullptr, false}, {"KORVEL_LOG_LEVEL=debug", true}};
  for (const LevelCase& c : cases) {
    const std::string name = c.setting ? c.setting : "the default";
    Program program({kProgram, "--headless", testing::fakes::kFakeAppControlArgument},
                    c.setting ? envWith(c.setting) : _env);
    ASSERT_TRUE(program.started());
    // The fake app asks the runner for the status, then has it open the control socket.
    const fs::path socket = _runtime / "KorvelVPN.sock";
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists(socket) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(socket)) << name << "\n" << program.output();
    if (c.routineLines) {
      EXPECT_TRUE(program.waitForOutput("[vpn_bridge] status answered: disconnected", 60s)) << program.output();
    }

    ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
    ASSERT_EQ(program.waitForExit(60s), std::optional<int>(0)) << name << "\n" << program.output();
    const std::string& out = program.output();
    // What the program does once is said at every level; the control pipe's lines and the
    // answers to the app's status polls only at debug.
    EXPECT_NE(out.find("[host] shutdown: control pipe server"), std::string::npos) << name << "\n" << out;
    EXPECT_EQ(out.find("[KorvelCLI] control pipe open") != std::string::npos, c.routineLines) << name << "\n" << out;
    EXPECT_EQ(out.find("[vpn_bridge] status answered") != std::string::npos, c.routineLines) << name << "\n" << out;
  }
}

}  // namespace
}  // namespace korvel::runner
