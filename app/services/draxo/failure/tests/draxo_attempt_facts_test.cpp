#include "app/services/draxo/facts/draxo_attempt_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/draxo/backend/draxo_enrolled_ports.h"
#include "app/services/draxo/cache/tests/draxo_test_envelope.h"
#include "app/services/draxo/failure/draxo_start_problem.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using std::chrono::seconds;

TEST(DraxoAttemptFactsTest, ErrorCodesOfFailureTexts) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"   ", "other"},
      {"draxo: dial: context deadline exceeded (carrier failure: tcp_reset; ssh_cut: silent)", "carrier_tcp_reset"},
      {"DRAXO_RETRY_NETWORK:dns lookup failed", "carrier_dns"},
      {"DRAXO_START_TIMEOUT: native bridge returned false after 25000 ms", "start_timeout"},
      {"draxo: start: draxo error (17)", "draxo_error_17"},
      {"draxo error (12345)", "other"},
      {"x native bridge returned false", "bridge_false"},
      {"DRAXO_START_DECLINED: platform error X", "draxo_start_declined"},
      {"ROUTES_NOT_APPLIED: gateway gone", "routes_not_applied"},
      {"CORE_FAILED(3)", "core_failed"},
      {"ABC: too short a token", "other"},
      {"the routes failed: ROUTES_NOT_APPLIED later", "routes_not_applied"},
      {"Read Timeout on carrier", "timeout"},
      {"context deadline exceeded", "timeout"},
      {"something else", "other"},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(DraxoAttemptFacts::errorCode(text), code) << text;
}

TEST(DraxoAttemptFactsTest, SshSilentCut) {
  EXPECT_EQ(DraxoAttemptFacts::sshSilentCut("(carrier failure: eof; ssh_cut: silent)"), "silent");
  EXPECT_EQ(DraxoAttemptFacts::sshSilentCut("ssh_cut: answered)"), "answered_then_silent");
  EXPECT_EQ(DraxoAttemptFacts::sshSilentCut("ssh_cut: answeredx"), std::nullopt);
  EXPECT_EQ(DraxoAttemptFacts::sshSilentCut("no cut"), std::nullopt);
}

TEST(DraxoAttemptFactsTest, EndpointPortOfAnEnvelope) {
  const time::WallTime later = time::WallTime(std::chrono::hours(500000));
  json::Json payload = testing::draxoTestPayload(later);
  EXPECT_EQ(DraxoAttemptFacts::endpointPort(testing::draxoTestEnvelope(payload)), 2222);
  for (const json::Json& port : {json::Json(0), json::Json(65536), json::Json("2222"), json::Json(22.5)}) {
    payload["endpoint"]["port"] = port;
    EXPECT_EQ(DraxoAttemptFacts::endpointPort(testing::draxoTestEnvelope(payload)), std::nullopt) << port.dump();
  }
  EXPECT_EQ(DraxoAttemptFacts::endpointPort("{}"), std::nullopt);
  EXPECT_EQ(DraxoAttemptFacts::endpointPort(R"({"payload":""})"), std::nullopt);
  EXPECT_EQ(DraxoAttemptFacts::endpointPort("not json"), std::nullopt);
}

class DraxoAttemptPortTest : public testing::AppLoopTest {
 protected:
  ~DraxoAttemptPortTest() override {
    DraxoEnrolledPorts::reset();
    MyAPI::_forgetDraxoPorts();
  }
};

TEST_F(DraxoAttemptPortTest, PortFromProfileElseRecentEnrolmentElseOverride) {
  toolkit::async::Executor::Scope scope(executor);
  EXPECT_EQ(DraxoAttemptFacts::port("", "svc-1"), 0);
  MyAPI::setDraxoPortOverride("svc-1", "443");
  EXPECT_EQ(DraxoAttemptFacts::port("", "svc-1"), 443);
  EXPECT_EQ(DraxoAttemptFacts::portChoice("svc-1"), "fallback");

  DraxoEnrolledPorts::remember("svc-1", 8022);
  EXPECT_EQ(DraxoAttemptFacts::port("", "svc-1"), 8022);
  const std::string envelope =
      testing::draxoTestEnvelope(testing::draxoTestPayload(time::WallTime(std::chrono::hours(500000))));
  EXPECT_EQ(DraxoAttemptFacts::port(envelope, "svc-1"), 2222) << "the profile's own port first";

  executor.advance(seconds(299));
  EXPECT_EQ(DraxoAttemptFacts::port("", "svc-1"), 8022);
  executor.advance(seconds(1));
  EXPECT_EQ(DraxoAttemptFacts::port("", "svc-1"), 443) << "the enrolment's port is 300 s old";
}

TEST_F(DraxoAttemptPortTest, RemembersTheLatestThirtyTwoServices) {
  toolkit::async::Executor::Scope scope(executor);
  for (int i = 0; i <= 32; ++i) DraxoEnrolledPorts::remember("svc-" + std::to_string(i), 1000 + i);
  EXPECT_EQ(DraxoAttemptFacts::port("", "svc-0"), 0) << "the oldest of 33 is forgotten";
  EXPECT_EQ(DraxoAttemptFacts::port("", "svc-1"), 1001);
  EXPECT_EQ(DraxoAttemptFacts::port("", "svc-32"), 1032);
}

TEST_F(DraxoAttemptPortTest, PortChoiceOfTheOverride) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "22"}, {" 22 ", "22"}, {"auto", "auto"}, {"8443", "fallback"}};
  for (const auto& [value, choice] : cases) {
    MyAPI::setDraxoPortOverride("svc-1", value);
    EXPECT_EQ(DraxoAttemptFacts::portChoice("svc-1"), choice) << value.value_or("none");
  }
}

TEST(DraxoStartProblemTest, ProblemsOfDetails) {
  using Kind = DraxoStartProblem::Kind;
  const std::vector<std::pair<std::string, std::optional<Kind>>> cases = {
      {"", std::nullopt},
      {"DRAXO_START_TIMEOUT", Kind::timedOut},
      {"DRAXO_START_TIMEOUT: after 25000 ms", Kind::timedOut},
      {"DRAXO_START_TIMEOUTX", std::nullopt},
      {"DRAXO_START_DECLINED", Kind::declined},
      {"DRAXO_START_DECLINED: platform error X", Kind::declined},
      {"draxo: context deadline exceeded (carrier failure: timeout)", Kind::timedOut},
      {"ssh: handshake timed out", Kind::timedOut},
      {"category carrier_timeout", Kind::timedOut},
      {"draxo: dial failed", std::nullopt},
  };
  for (const auto& [detail, kind] : cases) {
    const std::optional<DraxoStartProblem> p = DraxoStartProblem::fromDetail(detail);
    EXPECT_EQ(p.has_value(), kind.has_value()) << detail;
    if (p && kind) {
      EXPECT_EQ(p->kind, *kind) << detail;
    }
  }
  EXPECT_EQ(DraxoStartProblem{Kind::timedOut}.messageKey(), "draxo_start_timeout");
  EXPECT_EQ(DraxoStartProblem{Kind::declined}.code(), "DRAXO_START_DECLINED");
}

}  // namespace
}  // namespace korvel::app
