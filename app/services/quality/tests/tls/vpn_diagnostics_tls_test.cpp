// Connect attempt reports against the local backend over real TLS: only a failed native start
// is posted to "/vpn/diagnostics", inside its attempt (the request carries the attempt id),
// and nothing is posted once the account, the attempt or its relevance no longer hold.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/quality/tests/recorded_events.h"
#include "app/services/quality/diagnostics/vpn_diagnostics.h"
#include "app/utils/testing/access_token_of.h"
#include "lib/json/reader.h"
#include "lib/log/capture.h"
#include "testing/backend/core/received_request.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::ReceivedRequest;
using toolkit::async::Completer;
using toolkit::async::Future;

class VpnDiagnosticsTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    // The callback holds `this`, so `TearDown` must reset the sources before the fixture goes
    // away.
    VpnDiagnostics::setSources({.networkType = [this] { return networkType(); }});
    // The request diagnostics' start of every backend request, as the app's wiring installs it.
    MyAPI::hooks().requestStarted = [](const toolkit::http::RequestOptionsPtr& options) {
      ClientDiagnostics::requestStarted(options);
    };
  }
  void TearDown() override {
    MyAPI::hooks().requestStarted = nullptr;
    VpnDiagnostics::resetSources();
    SignedInTlsTest::TearDown();
  }

  // The label the observation reads; a test may hold it back with `pendingLabel`.
  Future<std::string> networkType() {
    // An unfinished future stops the observation midway, which gives a test a point at which to
    // change the account or the relevance before going on.
    if (pendingLabel) return pendingLabel->future();
    return toolkit::async::makeReadyFuture(std::string("ethernet"));
  }

  // The report is valid as it stands: current, with the account scope captured at the moment of
  // this call. A test spoils one condition at a time, and whether the account changes before or
  // after this call decides if the scope is stale.
  VpnAttemptReport attempt(VpnAttemptOutcome outcome) {
    return {.scope = captureAccountRequestScope(MyApiAccountClient::instance()),
            .attemptId = VpnDiagnostics::newAttemptId(),
            .outcome = outcome,
            .analyticsOwner = kOwner,
            .port = 8443,
            .detail = "no handshake within 20 s",
            .isCurrent = [] { return true; },
            .protocol = "korvel-draxo",
            .serviceId = "123"};
  }

  void observe(VpnAttemptReport report) {
    Future<void> done = VpnDiagnostics::observeAttempt(std::move(report));
    ASSERT_TRUE(pump(done));
    // A ready future may still hold an error, so being finished is not enough.
    EXPECT_FALSE(done.error()) << "an observation never fails";
  }

  std::vector<ReceivedRequest> reports() const {
    std::vector<ReceivedRequest> seen;
    for (const ReceivedRequest& r : server->requests()) {
      if (r.route == "/vpn/diagnostics") seen.push_back(r);
    }
    return seen;
  }

  // The queue is named after the same owner that `attempt` puts into the report, so both must
  // change together.
  std::vector<json::Json> events(const std::string& name) const { return recorded.named("account_" + kOwner, name); }

  std::optional<Completer<std::string>> pendingLabel;
  // As a member it is built before `SetUp` and destroyed after `TearDown`, so the journal has its
  // own folder for the whole test.
  testing::RecordedEvents recorded;
};

struct OutcomeCase {
  const char* name;
  VpnAttemptOutcome outcome;
  std::optional<std::string> wire;  // none: nothing is posted
  // GoogleTest finds this function through the type's namespace and prints the case by name
  // instead of by its bytes.
  friend void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }
};

class VpnDiagnosticsOutcomeTlsTest : public VpnDiagnosticsTlsTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(VpnDiagnosticsOutcomeTlsTest, OnlyAFailedStartIsPostedWithinItsAttempt) {
  // The report is kept and a copy is observed, so its attempt id can still be compared below.
  const VpnAttemptReport report = attempt(GetParam().outcome);
  observe(report);
  const std::vector<ReceivedRequest> posted = reports();
  // A started tunnel must leave neither a request nor an event, so the checks on content below do
  // not apply to it.
  if (!GetParam().wire) {
    EXPECT_TRUE(posted.empty()) << "a started tunnel takes no samples here: no report";
    EXPECT_TRUE(events("tunnel_verified").empty());
    EXPECT_TRUE(events("tunnel_dead").empty());
    return;
  }
  const std::vector<json::Json> dead = events("tunnel_dead");
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(dead[0]["props"]["attempt_id"], report.attemptId);
  EXPECT_EQ(dead[0]["props"]["outcome"], *GetParam().wire);
  EXPECT_EQ(dead[0]["props"]["port"], 8443);
  EXPECT_EQ(dead[0]["props"]["protocol"], "korvel-draxo");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].method, "POST");
  // The token is read after the post, so this holds as long as nothing replaces it in between.
  EXPECT_EQ(posted[0].header("Authorization"), "Bearer " + *MyAPI::accessToken);
  EXPECT_EQ(posted[0].header("X-Client-Attempt-ID"), report.attemptId) << "the report is part of its attempt";
  const std::optional<json::Json> body = json::readBounded(posted[0].body, 1 << 16);
  // Asserted before the body is dereferenced; text that cannot be read would leave the optional
  // empty.
  ASSERT_TRUE(body);
  EXPECT_EQ((*body)["attempt_id"], report.attemptId);
  EXPECT_EQ((*body)["outcome"], *GetParam().wire);
  // The report holds the text "123" and the body carries the number 123.
  EXPECT_EQ((*body)["service_id"], 123);
  EXPECT_EQ((*body)["protocol"], "korvel-draxo");
  EXPECT_EQ((*body)["endpoint_port"], 8443);
  EXPECT_EQ((*body)["network_type"], "ethernet");
  EXPECT_EQ((*body)["platform"], "windows");
  EXPECT_EQ((*body)["error_text"], "no handshake within 20 s");
}

// The last argument turns the case name into the test's suffix, so names must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Outcomes, VpnDiagnosticsOutcomeTlsTest,
                         ::testing::Values(OutcomeCase{"timed_out", VpnAttemptOutcome::timedOut, "no_handshake"},
                                           OutcomeCase{"errored", VpnAttemptOutcome::errored, "error"},
                                           OutcomeCase{"started", VpnAttemptOutcome::started, std::nullopt}),
                         [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST_F(VpnDiagnosticsTlsTest, ReportAttemptReturnsAtOnceAndPostsInTheBackground) {
  // The label is held back so that the call below cannot finish its work before it returns.
  pendingLabel.emplace();
  VpnDiagnostics::reportAttempt(attempt(VpnAttemptOutcome::errored));
  EXPECT_TRUE(reports().empty()) << "still waiting for the network label";
  pendingLabel->complete("wifi");
  // `reportAttempt` hands back no future, so the test waits for its effect at the backend instead.
  ASSERT_TRUE(pumpUntil([&] { return !reports().empty(); }));
  EXPECT_EQ(json::readBounded(reports()[0].body, 1 << 16).value()["network_type"], "wifi");
}

TEST_F(VpnDiagnosticsTlsTest, NothingIsPostedOnceTheAttemptNoLongerHolds) {
  VpnAttemptReport notCurrent = attempt(VpnAttemptOutcome::timedOut);
  // Only `isCurrent` is spoiled here and only `stillAlive` in the next report, so each is shown to
  // be enough to stop the post.
  notCurrent.isCurrent = [] { return false; };
  observe(notCurrent);

  VpnAttemptReport irrelevant = attempt(VpnAttemptOutcome::timedOut);
  irrelevant.stillAlive = [] { return false; };
  observe(irrelevant);

  // The attempt stops being relevant while the network label is read.
  bool relevant = true;
  pendingLabel.emplace();
  VpnAttemptReport late = attempt(VpnAttemptOutcome::errored);
  // The flag is captured by reference, so it must outlive the observation; the pump below finishes
  // that before the test returns.
  late.stillAlive = [&relevant] { return relevant; };
  Future<void> observing = VpnDiagnostics::observeAttempt(late);
  // The flag drops before the label arrives. A check made only at the start would have passed, so
  // relevance must be looked at again after the wait.
  relevant = false;
  pendingLabel->complete("wifi");
  ASSERT_TRUE(pump(observing));
  // One check at the end covers all three reports, since a post from any of them would still be in
  // the server's list.
  EXPECT_TRUE(reports().empty());
}

TEST_F(VpnDiagnosticsTlsTest, NothingIsPostedForAnotherAccountOrWhileSignedOut) {
  // The account changes while the network label is read.
  pendingLabel.emplace();
  Future<void> observing = VpnDiagnostics::observeAttempt(attempt(VpnAttemptOutcome::errored));
  // The report's scope was captured for the account before, so this change makes it stale in the
  // middle of the observation.
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  pendingLabel->complete("wifi");
  ASSERT_TRUE(pump(observing));

  // A scope captured for the account before.
  pendingLabel.reset();
  const AccountRequestScope before = captureAccountRequestScope(MyApiAccountClient::instance());
  MyAPI::_adoptTokens(testing::accessTokenOf("3003", std::chrono::hours(1)), "rt-3");
  VpnAttemptReport stale = attempt(VpnAttemptOutcome::errored);
  stale.scope = before;
  observe(stale);

  MyAPI::accessToken.reset();
  // The scope is captured after the token is gone, so this report is refused for being signed out
  // and not for an outdated account.
  observe(attempt(VpnAttemptOutcome::errored));
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(events("tunnel_dead").empty()) << "no event either";
}

TEST_F(VpnDiagnosticsTlsTest, AFailureInsideIsADebugLineAndNeverTheCallers) {
  log::ScopedLogCapture capture;
  // The source throws directly instead of returning a failed future, so the observation has to
  // catch at the call itself. `observe` checks that no error reaches the caller.
  VpnDiagnostics::setSources({.networkType = []() -> Future<std::string> { throw std::runtime_error("no list"); }});
  observe(attempt(VpnAttemptOutcome::errored));
  EXPECT_TRUE(reports().empty());
  bool logged = false;
  for (const std::string& line : capture.formatted()) {
    // Only the fixed prefix is looked for, so the test does not depend on how the error itself is
    // worded.
    logged = logged || line.find("[VpnDiagnostics] skipped: ") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace korvel::app
