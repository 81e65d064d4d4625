// The connection telemetry of a real connect and disconnect in the world: the program
// records "connected" and "disconnected" for the same attempt, journals them, delivers them
// to the backend's /events, stops normally, and none of the events carries a secret of the
// connect (the node's address, an access token or key material).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lib/json/reader.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/service_api/analytics_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/live/tests/live_tunnel_test.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;

class DiagnosticsEventsLiveTest : public LiveTunnelTest {
 protected:
  std::vector<json::Json> received() { return w->backend().serviceApi().module<backend::AnalyticsRoutes>().received(); }

  // The events of this name the backend received, waiting at most `limit` for one.
  std::vector<json::Json> eventsNamed(const std::string& name, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      std::vector<json::Json> found;
      for (const json::Json& event : received()) {
        if (event.is_object() && event.value("name", std::string()) == name) found.push_back(event);
      }
      if (!found.empty() || std::chrono::steady_clock::now() >= end) return found;
      std::this_thread::sleep_for(250ms);
    }
  }

  // What must never leave the device in an event: every bearer token the program sent the
  // backend, and every long key text of its request bodies (device keys, signatures).
  std::set<std::string> secretsOfTheSession() const {
    std::set<std::string> secrets;
    for (const backend::ReceivedRequest& request : w->backend().requests()) {
      const std::string authorization = request.header("Authorization");
      if (authorization.rfind("Bearer ", 0) == 0 && authorization.size() > 7) secrets.insert(authorization.substr(7));
      auto body = json::readBounded(request.body, 1 << 20);
      if (!body || !body->is_object()) continue;
      for (const auto& [key, value] : body->items()) {
        if (key.find("key") == std::string::npos && key.find("signature") == std::string::npos) continue;
        if (value.is_string() && value.get<std::string>().size() >= 24) secrets.insert(value.get<std::string>());
      }
    }
    return secrets;
  }

  // Whether the program's diagnostic journal (any queue) holds an event of this name, within
  // `limit`.
  bool journalHolds(const std::string& name, std::chrono::seconds limit) const {
    const std::string needle = "\"name\":\"" + name + "\"";
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      std::error_code error;
      for (auto it = std::filesystem::recursive_directory_iterator(client->folder(), error);
           !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().parent_path().filename() != "diagnostic-events-v1" || it->path().extension() != ".jsonl") continue;
        std::ifstream in(it->path());
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find(needle) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(250ms);
    }
    return false;
  }

  static std::string propText(const json::Json& event, const char* key) {
    const auto props = event.find("props");
    if (props == event.end() || !props->is_object()) return {};
    const auto value = props->find(key);
    return value != props->end() && value->is_string() ? value->get<std::string>() : std::string();
  }
};

TEST_F(DiagnosticsEventsLiveTest, ConnectedAndDisconnectedReachTheBackendForOneAttemptWithoutSecrets) {
  connect();
  ASSERT_TRUE(destinationFetched()) << "the tunnel does not carry traffic";
  // The connect's event is journalled once its bounded waits (network label, connect stages,
  // split summary) are over; a stop before that supersedes it.
  ASSERT_TRUE(journalHolds("connected", 30s)) << "the connect was never journalled";
  const ControlAnswer stopped = client->disconnect();
  ASSERT_TRUE(stopped.ok()) << stopped.output;
  ASSERT_TRUE(journalHolds("disconnected", 30s)) << "the stop was never journalled";
  // The journal delivers within its coalescing window (60 s by default) while the program
  // runs; then the program is stopped normally.
  const std::vector<json::Json> connected = eventsNamed("connected", 120s);
  const std::vector<json::Json> disconnected = eventsNamed("disconnected", 120s);
  const std::optional<int> exit = client->terminate();
  EXPECT_EQ(exit, 0) << "korvel_vpn did not end normally after SIGTERM";
  ASSERT_EQ(connected.size(), 1u) << "events received: " << json::Json(received()).dump();
  ASSERT_EQ(disconnected.size(), 1u) << "events received: " << json::Json(received()).dump();

  const std::string attemptId = propText(connected[0], "attempt_id");
  EXPECT_EQ(attemptId.size(), 36u) << connected[0].dump();
  EXPECT_EQ(propText(disconnected[0], "attempt_id"), attemptId) << disconnected[0].dump();
  EXPECT_EQ(propText(connected[0], "service_id"), kLiveService);
  EXPECT_EQ(propText(connected[0], "protocol"), "korvel-draxo");
  EXPECT_EQ(propText(disconnected[0], "service_id"), kLiveService);
  EXPECT_EQ(propText(disconnected[0], "source"), "cli") << "korvel_control asked for the stop";

  const std::set<std::string> secrets = secretsOfTheSession();
  EXPECT_FALSE(secrets.empty()) << "the program sent the backend no token";
  for (const json::Json& event : {connected[0], disconnected[0]}) {
    const std::string text = event.dump();
    EXPECT_EQ(text.find(settings.nodeAddress), std::string::npos) << "the node's address left: " << text;
    EXPECT_EQ(text.find("PRIVATE KEY"), std::string::npos) << text;
    for (const std::string& secret : secrets) {
      EXPECT_EQ(text.find(secret), std::string::npos) << "a token or key left: " << text;
    }
  }
}

}  // namespace
}  // namespace korvel::testing::live
