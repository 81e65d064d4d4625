// The battery saver reaching the real tunnel core in the world: with the setting stored as the
// settings page stores it, the next Draxo start hands it to the core, and the core's carrier
// pool parks once the tunnel is idle, still carrying new connections on the carrier it kept.
// The world's park delay is short (its setting), so the test takes seconds.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "lib/json/reader.h"
#include "lib/files/durable_replace.h"
#include "testing/live/tests/live_tunnel_test.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class BatterySaverLiveTest : public LiveTunnelTest {
 protected:
  static constexpr std::uint32_t kParkAfterMs = 2000;

  void adjustSettings(world::WorldSettings& worldSettings) override { worldSettings.saverParkAfterMs = kParkAfterMs; }

  // Adds one item to the client's secure storage (one JSON object file, read anew by the
  // program on every call), as the settings page's switch writes it.
  void storeSecureItem(const std::string& key, const std::string& value) {
    const fs::path file = client->folder() / "share" / "korvelvpn" / "secure_storage.json";
    json::Json items = json::Json::object();
    if (fs::exists(file)) {
      std::ifstream in(file);
      std::stringstream text;
      text << in.rdbuf();
      auto parsed = json::readBounded(text.str(), 1 << 20);
      ASSERT_TRUE(parsed && parsed->is_object()) << "the client's secure storage does not parse";
      items = std::move(*parsed);
    }
    items[key] = value;
    fs::create_directories(file.parent_path());
    ASSERT_FALSE(files::replaceFile(file, items.dump(), {.mode = files::kOwnerOnly}));
  }

  // Whether the program's log shows the core parking its pool within `limit`.
  bool parkedWithin(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (client->output().find("battery saver: idle for") != std::string::npos) return true;
      std::this_thread::sleep_for(500ms);
    }
    return false;
  }
};

TEST_F(BatterySaverLiveTest, StoredOnTheNextStartParksTheCorePoolWhenIdle) {
  storeSecureItem("draxo_battery_saver", "1");
  connect();
  ASSERT_TRUE(parkedWithin(30s)) << "the core's battery saver did not park the idle tunnel";
  EXPECT_TRUE(destinationFetched()) << "no fetch through the parked tunnel";
  EXPECT_EQ(client->state(), "connected");
}

}  // namespace
}  // namespace korvel::testing::live
