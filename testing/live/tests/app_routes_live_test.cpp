// Application route presets reaching the real tunnel core in the world: with presets stored
// as the app keeps them for the signed-in account, a Draxo connect builds the routes from
// them (this platform's programs only) and the runner hands them to the core before the
// start; once connected the core reports the routes it holds and the program logs it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/files/durable_replace.h"
#include "testing/live/tests/live_tunnel_test.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The backend's test account, as the client id of its access token names it.
constexpr const char* kAccountKey = "1001";

class AppRoutesLiveTest : public LiveTunnelTest {
 protected:
  // The presets, stored before the program starts (it reads its preferences when it starts).
  void beforeStart() override {
    storePresets(json::parse(R"([
        {"id":"games","name":"Games","packages":["C:\\Games\\game.exe","C:\\Tools\\tool.exe","org.example.game"],
         "destination":"direct","labels":{}},
        {"id":"mail","name":"Mail","packages":["C:\\Apps\\mail.exe"],"destination":"vpn","labels":{}}])")
                     .value());
  }

  // Stores the presets under the account's key in the program's preferences.
  void storePresets(const json::Json& presets) {
    const fs::path file = client->folder() / "config" / "KorvelVPN" / "preferences.json";
    json::Json prefs = json::Json::object();
    if (fs::exists(file)) {
      std::ifstream in(file);
      std::stringstream text;
      text << in.rdbuf();
      auto parsed = json::readBounded(text.str(), 1 << 20);
      ASSERT_TRUE(parsed && parsed->is_object()) << "the client's preferences do not parse";
      prefs = std::move(*parsed);
    }
    prefs[std::string("setting.app_route_presets.v1.") + kAccountKey] =
        json::writeCompact(presets, json::Utf8Policy::RefuseInvalid).value();
    fs::create_directories(file.parent_path());
    ASSERT_FALSE(files::replaceFile(file, prefs.dump(), {.mode = files::kOwnerOnly}));
  }

  // The line the program writes once the core answered for the routes, within `limit`.
  std::string coreRoutesLine(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const std::string log = client->runOutput();
      const std::size_t at = log.find("route(s) to the tunnel core, which holds: ");
      if (at != std::string::npos) {
        const std::size_t begin = log.rfind('\n', at);
        return log.substr(begin == std::string::npos ? 0 : begin + 1,
                          log.find('\n', at) - (begin == std::string::npos ? 0 : begin + 1));
      }
      std::this_thread::sleep_for(250ms);
    }
    return {};
  }
};

TEST_F(AppRoutesLiveTest, StoredPresetsReachTheCoreOnTheNextDraxoConnect) {
  connect();
  const std::string line = coreRoutesLine(30s);
  ASSERT_FALSE(line.empty()) << "the program never reported the core's routes";
  // Two programs go direct; the Android package is another platform's, the "vpn" preset adds
  // nothing.
  EXPECT_NE(line.find("handed 2 route(s) to the tunnel core, which holds: apps=2 "), std::string::npos) << line;
  EXPECT_NE(client->runOutput().find("[APP ROUTES] skipped 1 program preset(s) of another platform (windows here)"),
            std::string::npos);
  EXPECT_EQ(client->runOutput().find("DRAXO app routes: ERR"), std::string::npos) << "the core refused the routes";
  EXPECT_TRUE(destinationFetched()) << "the tunnel does not carry traffic with the routes in place";
}

}  // namespace
}  // namespace korvel::testing::live
