// A speed test through the live tunnel in the world: the backend asks for one measurement,
// the program connects, leases the world's speed point from the backend, probes it and
// downloads the budget over TLS pinned to the lease's certificate, gives the lease back and
// records "speed_test_completed" with its figures; the event reaches the backend's /events
// when the program stops normally.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lib/json/reader.h"
#include "lib/time/iso8601.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/service_api/analytics_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/service_api_state.h"
#include "testing/backend/service_api/speed_check_routes.h"
#include "testing/live/tests/live_tunnel_test.h"
#include "testing/speed_point/speed_point_server.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;
using Routes = backend::SpeedCheckRoutes;

constexpr const char* kRegion = "nl-ams";

class SpeedTestLiveTest : public LiveTunnelTest {
 protected:
  void beforeStart() override {
    backend::ServiceApiState& state = w->backend().serviceApi().state();
    {
      backend::ServiceApiState::Lock lock(state.mutex());
      json::Json* service = state.service(lock, kLiveService);
      ASSERT_NE(service, nullptr);
      (*service)["server_region"] = kRegion;
    }
    // 64 KiB every 5 ms: a download long enough to be a sample on the world's fast links.
    w->speedPoint().setPace(64 * 1024, 5ms);
    const std::string expires = time::formatIso8601(std::chrono::system_clock::now() + 1h);
    Routes::setMeasurementRequests(state, json::Json::array({{{"kind", "speed_test"}, {"id", 1}, {"expires_at", expires}}}));
  }

  std::vector<json::Json> eventsNamed(const std::string& name, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      std::vector<json::Json> found;
      for (const json::Json& event : w->backend().serviceApi().module<backend::AnalyticsRoutes>().received()) {
        if (event.is_object() && event.value("name", std::string()) == name) found.push_back(event);
      }
      if (!found.empty() || std::chrono::steady_clock::now() >= end) return found;
      std::this_thread::sleep_for(250ms);
    }
  }

  // Waits until the point served a download and the backend holds no lease any more.
  bool testEnded(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const bool downloaded = !w->speedPoint().requestedBytes().empty();
      const bool released = Routes::heldLeases(w->backend().serviceApi().state()).empty();
      if (downloaded && released && w->backend().requestCount("DELETE", "/speed-check/lease") > 0) return true;
      std::this_thread::sleep_for(250ms);
    }
    return false;
  }
};

TEST_F(SpeedTestLiveTest, ARequestedSpeedTestRunsThroughTheTunnelAndIsRecorded) {
  connect();
  ASSERT_TRUE(destinationFetched()) << "the tunnel does not carry traffic";
  ASSERT_TRUE(testEnded(60s)) << "no speed test ran; requests: " << w->backend().requestCount("GET", "/measurement-requests")
                              << " measurement polls, "
                              << w->backend().requestCount("POST", "/speed-check/recoverable-lease-v1") << " leases";
  const std::vector<std::int64_t> asked = w->speedPoint().requestedBytes();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0] == 2097152 || asked[0] == 5242880) << asked[0];
  EXPECT_FALSE(w->speedPoint().healthTokens().empty()) << "the latency probes reached the point";

  // The journal delivers within its window (60 s unless the backend says otherwise), and
  // what is left at a normal stop.
  std::vector<json::Json> events = eventsNamed("speed_test_completed", 75s);
  const ControlAnswer stopped = client->disconnect();
  ASSERT_TRUE(stopped.ok()) << stopped.output;
  const std::optional<int> exit = client->terminate();
  ASSERT_TRUE(exit.has_value()) << "korvel_vpn did not end after SIGTERM";
  if (events.empty()) events = eventsNamed("speed_test_completed", 30s);
  ASSERT_EQ(events.size(), 1u) << "events received: "
                               << json::Json(w->backend().serviceApi().module<backend::AnalyticsRoutes>().received()).dump();
  const json::Json props = events[0].value("props", json::Json::object());
  EXPECT_EQ(props.value("result", ""), "ok") << props.dump();
  EXPECT_EQ(props.value("via", ""), "tunnel");
  EXPECT_EQ(props.value("trigger", ""), "agent");
  EXPECT_EQ(props.value("protocol", ""), "korvel-draxo");
  EXPECT_EQ(props.value("region", ""), kRegion);
  EXPECT_EQ(props.value("request_id", 0), 1);
  EXPECT_EQ(props.value("bytes_down", std::int64_t{0}), asked[0]);
  EXPECT_GT(props.value("down_kbps", std::int64_t{0}), 0);
  EXPECT_TRUE(props.contains("rtt_ms")) << props.dump();
  EXPECT_TRUE(props.contains("loss_pct")) << props.dump();
  EXPECT_GT(props.value("elapsed_ms", std::int64_t{0}), 0);
}

}  // namespace
}  // namespace korvel::testing::live
