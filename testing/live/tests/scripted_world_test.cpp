// scripts/start in the world (what scripts/run starts by default), as a terminal runs it:
// korvel_vpn comes up in the world's client namespace signed in, the run prints how to try
// it, and Ctrl-C ends the program and then removes every namespace, file and process of the
// world. A prefix of its own keeps it apart from a person's run.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/json/reader.h"
#include "testing/control_client/control_client.h"
#include "testing/support/peer.h"
#include "testing/support/spawned_program.h"
#include "testing/world/world_network.h"

namespace korvel::testing::live {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kPrefix = "kvlive-run";

class ScriptedWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) KORVEL_PEER_UNAVAILABLE("the world's namespaces need root");
    std::string pattern = (fs::temp_directory_path() / "korvel-scripted-world-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home = pattern;
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }

  void TearDown() override {
    world::WorldSettings settings;
    settings.prefix = kPrefix;
    world::WorldNetwork::sweep(settings);  // what a failed run left
    std::error_code ignored;
    if (!home.empty()) fs::remove_all(home, ignored);
  }

  std::vector<std::string> environment() const {
    return {"HOME=" + home.string(),
            "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
            "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
            "QT_QPA_PLATFORM=offscreen",
            // The test waits for lines the program writes at debug level.
            "KORVEL_LOG_LEVEL=debug",
            "KORVEL_BUILD_DIR=" KORVEL_BUILD_DIR,
            "KORVEL_RUN_WORLD=1",
            "KORVEL_RUN_SIGNED_IN=1",
            "KORVEL_RUN_HOME=" + (home / "run-home").string(),
            "KORVEL_WORLD_PREFIX=" + kPrefix};
  }

  fs::path home;
};

TEST_F(ScriptedWorldTest, RunsTheProgramInTheWorldAndCtrlCRemovesTheWorld) {
  SpawnedProgram script({KORVEL_START_SCRIPT, "--headless"}, environment(),
                        {.withStdout = true, .ownProcessGroup = true});
  ASSERT_TRUE(script.started());
  ASSERT_TRUE(script.waitForOutput("[KorvelCLI] control pipe open", 180s)) << script.output();
  ASSERT_TRUE(script.waitForOutput("RefreshToken updated", 120s)) << script.output();

  const std::string client = kPrefix + "-client";
  EXPECT_NE(script.output().find(R"(korvel_control 'connect {"service":"1001","wait":true}')"), std::string::npos)
      << script.output();
  EXPECT_NE(script.output().find("ip netns exec " + client + " curl --cacert "), std::string::npos) << script.output();
  EXPECT_NE(script.output().find("korvel_control disconnect"), std::string::npos) << script.output();

  // The program answers signed in, from the client namespace, where it is the one process.
  std::string failure;
  auto control = ControlClient::connect(home / "runtime" / "KorvelVPN.sock", failure);
  ASSERT_TRUE(control) << failure;
  ASSERT_TRUE(control->sendLine(R"({"id":"1","method":"status"})"));
  const std::optional<std::string> line = control->readLine(30s);
  ASSERT_TRUE(line);
  const auto status = json::parse(*line);
  ASSERT_TRUE(status) << *line;
  EXPECT_EQ((*status)["data"].value("signed_in", false), true) << *line;
  control.reset();
  const std::vector<int> inClient = world::WorldNetwork::processesIn(client);
  ASSERT_EQ(inClient.size(), 1u);
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(inClient[0]) + "/exe"), fs::path(KORVEL_VPN_PATH));

  script.signalGroup(SIGINT);
  EXPECT_EQ(script.waitForExit(120s), 0) << script.output();
  EXPECT_NE(script.output().find("The world is removed."), std::string::npos) << script.output();
  for (const std::string& name : {client, kPrefix + "-provider", kPrefix + "-destination"}) {
    EXPECT_FALSE(fs::exists("/run/netns/" + name)) << name;
  }
  EXPECT_FALSE(fs::exists("/etc/netns/" + client));
  EXPECT_FALSE(fs::exists("/tmp/" + kPrefix + "-world"));
  EXPECT_FALSE(fs::exists("/run/" + kPrefix + "-world.lock"));
}

}  // namespace
}  // namespace korvel::testing::live
