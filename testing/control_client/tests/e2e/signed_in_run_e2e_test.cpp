// The program as scripts/run starts it, against the local test backend: the real runner
// with the real app library, signed in as the backend's test account with the control
// channel on, asked over its control socket by the client library; and scripts/start itself
// (what scripts/run runs once it has built) asked with korvel_control as a person would.
// Every process and socket is the test's own; the backend answers on 127.0.0.1.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/json/reader.h"
#include "testing/backend/backend_server.h"
#include "testing/control_client/control_client.h"
#include "testing/support/peer.h"
#include "testing/support/private_tmp.h"
#include "testing/support/spawned_program.h"

namespace korvel::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class SignedInRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "korvel-signed-in-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    runtime = root / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(root / "data");
    fs::create_symlink(KORVEL_APP_LIBRARY_PATH, root / "data" / "libapp.so");
    fs::create_directory_symlink(KORVEL_APP_ASSETS_DIR, root / "data" / "toolkit_assets");

    backend::BackendSettings settings;
    settings.outputDir = (root / "backend").string();
    server = std::make_unique<backend::BackendServer>(settings);
    try {
      server->start();
    } catch (const std::exception& e) {
      KORVEL_PEER_UNAVAILABLE(std::string("the test backend did not start: ") + e.what());
    }
  }

  void TearDown() override {
    if (server) server->stop();
    if (!root.empty()) fs::remove_all(root);
  }

  std::vector<std::string> environment() const {
    return {"XDG_RUNTIME_DIR=" + runtime.string(),
            "XDG_CONFIG_HOME=" + (root / "config").string(),
            "XDG_DATA_HOME=" + (root / "share").string(),
            "HOME=" + root.string(),
            "KORVEL_DATA_DIR=" + (root / "data").string(),
            "KORVEL_BACKEND_ADDRESS=127.0.0.1:" + std::to_string(server->port()),
            "KORVEL_BACKEND_CA_FILE=" + server->caCertificatePath(),
            "QT_QPA_PLATFORM=offscreen",
            // The lines waited for below (the control pipe, the token refresh) are logged at debug.
            "KORVEL_LOG_LEVEL=debug",
            "PATH=/usr/bin:/bin"};
  }

  // One request and its reply's JSON.
  static json::Json ask(ControlClient& client, const std::string& id, const std::string& method) {
    EXPECT_TRUE(client.sendLine(R"({"id":")" + id + R"(","method":")" + method + R"("})"));
    const std::optional<std::string> line = client.readLine(30s);
    if (!line) return json::Json();
    auto parsed = json::parse(*line);
    return parsed ? *parsed : json::Json();
  }

  fs::path root;
  fs::path runtime;
  std::unique_ptr<backend::BackendServer> server;
};

TEST_F(SignedInRunTest, TheControlSocketAnswersVersionStatusAndTheAccountsServices) {
  SpawnedProgram seed(
      {KORVEL_BACKEND_SEED_PATH, "--support-folder", (root / "config" / "KorvelVPN").string(), "--signed-in"},
      environment());
  ASSERT_EQ(seed.waitForExit(30s), 0) << seed.output();

  SpawnedProgram program({KORVEL_VPN_PATH, "--headless"}, environment());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitForOutput("[KorvelCLI] control pipe open", 60s)) << program.output();
  // The session is restored and refreshed against the backend before the first screen.
  ASSERT_TRUE(program.waitForOutput("RefreshToken updated", 60s)) << program.output();

  std::string failure;
  std::optional<ControlClient> client = ControlClient::connect(runtime / "KorvelVPN.sock", failure);
  ASSERT_TRUE(client) << failure << "\n" << program.output();

  const json::Json version = ask(*client, "1", "version");
  EXPECT_EQ(version.value("ok", false), true) << version.dump();
  EXPECT_EQ(version["data"].value("platform", ""), "windows") << version.dump();
  EXPECT_EQ(version["data"].value("protocol", 0), 1) << version.dump();

  const json::Json status = ask(*client, "2", "status");
  EXPECT_EQ(status["data"].value("state", ""), "disconnected") << status.dump();
  EXPECT_EQ(status["data"].value("signed_in", false), true) << status.dump();

  const json::Json services = ask(*client, "3", "services.list");
  ASSERT_TRUE(services["data"].is_array()) << services.dump();
  ASSERT_EQ(services["data"].size(), 4u) << services.dump();
  EXPECT_EQ(services["data"][0].value("id", ""), "1001");
  EXPECT_EQ(services["data"][0].value("location", ""), "Amsterdam, NL");
  EXPECT_EQ(services["data"][1].value("id", ""), "1002");
  EXPECT_EQ(services["data"][3].value("id", ""), "1004");

  client.reset();
  ::kill(program.pid(), SIGTERM);
  EXPECT_EQ(program.waitForExit(60s), 0) << program.output();
}



// scripts/start in the environment a terminal gives it, less XDG_RUNTIME_DIR: the program
// then keeps its runtime folder (single instance, control socket) in its fallback under
// /tmp, which is the test's own here, and korvel_control has to find the same folder.
class ScriptedRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string failure;
    const fs::path checkout = fs::path(KORVEL_START_SCRIPT).parent_path().parent_path();
    if (!enterPrivateTmpKeeping({checkout, KORVEL_BUILD_DIR, KORVEL_CONTROL_PATH}, failure)) {
      KORVEL_PEER_UNAVAILABLE("a /tmp of the test's own: " + failure);
    }
    char pattern[] = "/tmp/korvel-run-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home = pattern;
  }

  void TearDown() override {
    if (!home.empty()) fs::remove_all(home);
  }

  std::vector<std::string> environment() const { return {"HOME=" + home.string(), "PATH=/usr/bin:/bin"}; }

  // scripts/start leading a process group of its own, as a terminal starts it.
  std::unique_ptr<SpawnedProgram> start(bool backend) {
    std::vector<std::string> env = environment();
    env.push_back("KORVEL_BUILD_DIR=" KORVEL_BUILD_DIR);
    env.push_back("KORVEL_RUN_HOME=" + (home / "run-home").string());
    env.push_back("KORVEL_RUN_SIGNED_IN=1");  // these runs ask for the account's services
    env.push_back("KORVEL_LOG_LEVEL=debug");  // the control pipe's and the token refresh's lines
    if (!backend) {
      env.push_back("KORVEL_RUN_BACKEND=0");
      // No backend: every backend host leads to a closed local port, and no name is looked up.
      env.push_back("KORVEL_BACKEND_ADDRESS=127.0.0.1:9");
    }
    return std::make_unique<SpawnedProgram>(std::vector<std::string>{KORVEL_START_SCRIPT}, env,
                                            SpawnOptions{.withStdout = true, .ownProcessGroup = true});
  }

  struct Answer {
    std::optional<int> exit;
    std::string output;
    std::vector<json::Json> replies;  // the JSON lines of the output
  };

  // korvel_control with `args`, in the same environment, to its end.
  Answer control(std::vector<std::string> args) const {
    args.insert(args.begin(), KORVEL_CONTROL_PATH);
    SpawnedProgram program(args, environment(), {.withStdout = true});
    Answer answer;
    answer.exit = program.waitForExit(90s);
    answer.output = program.output();
    std::istringstream lines(answer.output);
    for (std::string line; std::getline(lines, line);) {
      if (auto parsed = json::parse(line); parsed && parsed->is_object()) answer.replies.push_back(*parsed);
    }
    return answer;
  }

  // Ctrl-C in the terminal: the program shuts down, then the script stops the backend.
  static void interrupt(SpawnedProgram& script) {
    script.signalGroup(SIGINT);
    EXPECT_EQ(script.waitForExit(90s), 0) << script.output();
  }

  fs::path home;
};

TEST_F(ScriptedRunTest, KorvelControlFindsTheProgramWithoutXdgRuntimeDir) {
  auto script = start(true);
  ASSERT_TRUE(script->started());
  ASSERT_TRUE(script->waitForOutput("[KorvelCLI] control pipe open", 120s)) << script->output();
  ASSERT_TRUE(script->waitForOutput("RefreshToken updated", 120s)) << script->output();

  const Answer where = control({"--print-socket"});
  ASSERT_EQ(where.exit, 0) << where.output;
  EXPECT_EQ(where.output, "/tmp/korvelvpn-" + std::to_string(::geteuid()) + "/KorvelVPN.sock\n");
  EXPECT_NE(script->output().find("Control socket: " + where.output.substr(0, where.output.size() - 1)),
            std::string::npos)
      << script->output();

  const Answer answer = control({"version", "status", "services.list"});
  ASSERT_EQ(answer.exit, 0) << answer.output << "\n" << script->output();
  ASSERT_EQ(answer.replies.size(), 3u) << answer.output;
  EXPECT_EQ(answer.replies[0]["data"].value("platform", ""), "windows") << answer.output;
  EXPECT_EQ(answer.replies[1]["data"].value("signed_in", false), true) << answer.output;
  ASSERT_TRUE(answer.replies[2]["data"].is_array()) << answer.output;
  EXPECT_EQ(answer.replies[2]["data"].size(), 4u) << answer.output;

  // The backend the script started answers until the script ends, and not after.
  const std::string marker = "Test backend on 127.0.0.1:";
  const std::size_t at = script->output().find(marker);
  ASSERT_NE(at, std::string::npos) << script->output();
  const int port = std::stoi(script->output().substr(at + marker.size()));
  interrupt(*script);
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_NE(::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << "the test backend still listens on " << port;
  ::close(probe);
}

TEST_F(ScriptedRunTest, FollowSubscribesToStatusEventsByItself) {
  auto script = start(true);
  ASSERT_TRUE(script->started());
  ASSERT_TRUE(script->waitForOutput("RefreshToken updated", 120s)) << script->output();

  // Nothing but --follow: the first status event comes because the client asked for it.
  SpawnedProgram follower({KORVEL_CONTROL_PATH, "--follow"}, environment(), {.withStdout = true});
  ASSERT_TRUE(follower.waitForOutput(R"("event":"status")", 60s)) << follower.output();
  EXPECT_NE(follower.output().find(R"("state":"disconnected")"), std::string::npos) << follower.output();

  // A connect from another client changes the status; the follower hears of it. This run
  // has no test node behind the backend (the run world of scripts/run has), so the tunnel
  // does not come up, and the answers say why.
  const Answer started = control({R"(connect {"service":"1001"})"});
  ASSERT_EQ(started.exit, 0) << started.output;
  ASSERT_EQ(started.replies.size(), 1u) << started.output;
  EXPECT_EQ(started.replies[0]["data"].value("state", ""), "connecting") << started.output;
  EXPECT_EQ(started.replies[0]["data"].value("service", ""), "1001") << started.output;
  ASSERT_TRUE(follower.waitForOutput(R"("state":"failed")", 60s)) << follower.output();

  const Answer waited = control({R"(connect {"service":"1001","wait":true})", "status"});
  ASSERT_EQ(waited.exit, 1) << waited.output;
  ASSERT_EQ(waited.replies.size(), 2u) << waited.output;
  EXPECT_EQ(waited.replies[0]["error"].value("code", ""), "tunnel_failed") << waited.output;
  EXPECT_EQ(waited.replies[1]["data"].value("state", ""), "failed") << waited.output;
  const std::string reason = waited.replies[1]["data"].value("last_error", "");
  EXPECT_FALSE(reason.empty()) << waited.output;
  EXPECT_EQ(waited.replies[0]["error"].value("message", ""),
            "the tunnel to Amsterdam, NL over KorvelVPN DRAXO did not come up: " + reason)
      << waited.output;
  EXPECT_EQ(reason.find("DRAXO_CLEANUP_FAILED"), std::string::npos) << "a failed start is stopped for the next one";

  // The app closing the connection ends the follower, which saw only its own answers.
  interrupt(*script);
  EXPECT_EQ(follower.waitForExit(60s), 0) << follower.output();
  EXPECT_EQ(follower.output().find("korvel_control:"), std::string::npos) << follower.output();
}

// A fresh run home without the backend: nobody is signed in, but the control channel is on
// as in a run with the backend, and korvel_control says so.
TEST_F(ScriptedRunTest, WithoutTheBackendTheControlChannelIsOnAndSignedOut) {
  auto script = start(false);
  ASSERT_TRUE(script->started());
  ASSERT_TRUE(script->waitForOutput("[KorvelCLI] control pipe open", 120s)) << script->output();

  const Answer answer = control({"version", "status", "services.list"});
  ASSERT_EQ(answer.exit, 1) << answer.output << "\n" << script->output();
  ASSERT_EQ(answer.replies.size(), 3u) << answer.output;
  EXPECT_EQ(answer.replies[0].value("ok", false), true) << answer.output;
  EXPECT_EQ(answer.replies[1]["data"].value("signed_in", true), false) << answer.output;
  EXPECT_EQ(answer.replies[2]["error"].value("code", ""), "not_signed_in") << answer.output;
  EXPECT_EQ(script->output().find("Test backend on"), std::string::npos) << script->output();
  interrupt(*script);
}

}  // namespace
}  // namespace korvel::testing
