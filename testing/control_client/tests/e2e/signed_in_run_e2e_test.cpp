// The program as scripts/run starts it: the local test backend, the real runner with the
// real app library, signed in as the backend's test account with the control channel on,
// asked over its control socket by the client library. Every process and socket is the
// test's own; the backend answers on 127.0.0.1.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/json/reader.h"
#include "testing/backend/backend_server.h"
#include "testing/control_client/control_client.h"
#include "testing/support/peer.h"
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
  SpawnedProgram seed({KORVEL_BACKEND_SEED_PATH, "--support-folder", (root / "config" / "KorvelVPN").string()},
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
  ASSERT_EQ(services["data"].size(), 2u) << services.dump();
  EXPECT_EQ(services["data"][0].value("id", ""), "svc-1001");
  EXPECT_EQ(services["data"][0].value("location", ""), "Amsterdam, NL");
  EXPECT_EQ(services["data"][1].value("id", ""), "svc-1002");

  client.reset();
  ::kill(program.pid(), SIGTERM);
  EXPECT_EQ(program.waitForExit(60s), 0) << program.output();
}

}  // namespace
}  // namespace korvel::testing
