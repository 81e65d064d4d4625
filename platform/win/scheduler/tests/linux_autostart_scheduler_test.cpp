#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/win/scheduler/linux_autostart_scheduler.h"

namespace korvel::platform::win {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTask = "KorvelVPN-Desktop-S-1-5-21-1000";

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class LinuxAutostartTest : public ::testing::Test {
 protected:
  ~LinuxAutostartTest() override { fs::remove_all(dir); }

  // What the launch-at-login setting does when it is turned on.
  TaskCode turnOn(const std::string& program) {
    TaskDefinition def;
    EXPECT_EQ(tasks->connect(), TaskCode::ok);
    EXPECT_EQ(tasks->openFolder("\\"), TaskCode::ok);
    EXPECT_EQ(tasks->newDefinition(def), TaskCode::ok);
    def.description = "KorvelVPN desktop login startup";
    EXPECT_EQ(tasks->addLogonTrigger(def, "alice"), TaskCode::ok);
    EXPECT_EQ(tasks->addExecAction(def, program, "--korvel-login"), TaskCode::ok);
    return tasks->registerTask("\\", kTask, def, TaskRegistration{});
  }

  fs::path dir = [] {
    auto path = fs::temp_directory_path() / ("korvel-autostart-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
  }();
  fs::path entry = dir / "config" / "autostart" / "korvelvpn.desktop";
  std::unique_ptr<TaskSchedulerPort> tasks =
      makeLinuxAutostartSchedulerPort(lookupIn({{"HOME", (dir / "home").string()}, {"XDG_CONFIG_HOME", (dir / "config").string()}}));
};

TEST_F(LinuxAutostartTest, TurningItOnWritesTheEntryAndOffRemovesIt) {
  struct Case {
    const char* program;
    const char* exec;
  };
  const Case cases[] = {
      {"/opt/korvelvpn/korvel_vpn", "Exec=/opt/korvelvpn/korvel_vpn --korvel-login\n"},
      {"/opt/Korvel VPN/korvel_vpn", "Exec=\"/opt/Korvel VPN/korvel_vpn\" --korvel-login\n"},
      {"/home/a$b/100%/k\"v", "Exec=\"/home/a\\\\$b/100%%/k\\\\\"v\" --korvel-login\n"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(turnOn(c.program), TaskCode::ok) << c.program;
    const std::string text = readText(entry);
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << text;
    EXPECT_NE(text.find(c.exec), std::string::npos) << text;

    RegisteredTask read;
    ASSERT_EQ(tasks->getTask("\\", kTask, read), TaskCode::ok) << c.program;
    EXPECT_TRUE(read.enabled);
    ASSERT_EQ(read.definition.actions.size(), 1u);
    EXPECT_EQ(read.definition.actions.front(), (ExecAction{c.program, "--korvel-login"}));

    EXPECT_EQ(tasks->deleteTask("\\", kTask), TaskCode::ok);
    EXPECT_FALSE(fs::exists(entry)) << c.program;
    EXPECT_EQ(tasks->deleteTask("\\", kTask), TaskCode::fileNotFound);
  }
}

TEST_F(LinuxAutostartTest, AnEntryTheUserTurnedOffOrOfAnotherTaskIsNotOurs) {
  ASSERT_EQ(turnOn("/opt/korvelvpn/korvel_vpn"), TaskCode::ok);
  RegisteredTask read;
  EXPECT_EQ(tasks->getTask("\\", "KorvelVPN-Desktop-S-other", read), TaskCode::fileNotFound);
  EXPECT_EQ(tasks->deleteTask("\\", "KorvelVPN-Desktop-S-other"), TaskCode::fileNotFound);
  EXPECT_TRUE(fs::exists(entry));

  std::ofstream(entry, std::ios::app) << "Hidden=true\n";
  ASSERT_EQ(tasks->getTask("\\", kTask, read), TaskCode::ok);
  EXPECT_FALSE(read.enabled);
}

TEST(LinuxAutostartHome, WithoutXdgConfigHomeTheEntryIsUnderDotConfig) {
  const fs::path home = fs::temp_directory_path() / ("korvel-autostart-home-" + std::to_string(::getpid()));
  fs::remove_all(home);
  auto tasks = makeLinuxAutostartSchedulerPort(lookupIn({{"HOME", home.string()}}));
  TaskDefinition def;
  tasks->addExecAction(def, "/opt/korvelvpn/korvel_vpn", "--korvel-login");
  EXPECT_EQ(tasks->registerTask("\\", kTask, def, TaskRegistration{}), TaskCode::ok);
  EXPECT_TRUE(fs::exists(home / ".config" / "autostart" / "korvelvpn.desktop"));
  fs::remove_all(home);
}

}  // namespace
}  // namespace korvel::platform::win
