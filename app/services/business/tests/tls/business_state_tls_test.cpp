// The business state against the local backend over real TLS, its timers on virtual time:
// one load takes the four lists and then the policy bundles; a 404 from any list makes the
// backend unsupported and ends the automatic refreshes; the timer, resume and unknown
// company services and the network's return refresh when they should and only then; a reply marked read is patched
// and reloaded; a sign-out during a load drops its replies.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/business/business_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/polling/api_backoff.h"
#include "platform/toolkit/http/http_exception.h"
#include "lib/json/reader.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "testing/backend/service_api/business_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using json::Json;
using korvel::testing::backend::BusinessRoutes;
using korvel::testing::backend::RouteFault;

// Each load asks for this list once, so counting requests to this one route counts whole loads.
const std::string kLists = "/business/v1/organizations";
const std::string kNotifications = "/business/v1/me/notifications";

Json parsed(const char* text) { return json::parse(text).value(); }

// An account in one company with two granted services, the first the entry of a plan
// that sends traffic to the second.
Json companyLists() {
  // The odd entries are deliberate: the string among the organisations and notification 42, whose
  // data is a string, must both be left out. That leaves one organisation and one unread reply,
  // 41. Only svc-1 has a name of its own.
  return parsed(R"({
    "organizations": [{"id": "org-7", "name": "Acme", "role": "admin"}, "not an object"],
    "invitations": [{"id": "inv-1", "data": {"company_name": "Northwind"}}],
    "grants": [
      {"id": "g-1", "organization_id": "org-7", "company_name": "Acme", "vpn": {"data": {"service_id": "svc-1", "name": "Acme HQ"}}},
      {"id": "g-2", "organization_id": "org-7", "company_name": "Acme", "vpn": {"data": {"service_id": "svc-2"}}}
    ],
    "notifications": [
      {"id": 41, "data": {"read": false, "body": "Approved"}},
      {"id": 42, "data": "not an object"}
    ]
  })");
}

// Replies travel over real sockets while timers run on a virtual clock, so a test can pass hours
// at once but still has to wait for actual input and output. The state under test is a singleton
// shared by all these tests, hence the resets around each one.
class BusinessStateTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // The base set-up can leave the fixture inactive; then nothing below is prepared, and TearDown
    // skips the state's reset for the same reason.
    if (!active) return;
    // The virtual executor has to be current before the state is touched, so that its timers land
    // on virtual time.
    scope.emplace(virt);
    ApiEndpoint::setContext(testing::backendEndpointContext(virt, *server, address));
    state().reset();
    BusinessState::lifecycle = [] { return std::optional<toolkit::ui::AppLifecycleState>(); };
  }
  void TearDown() override {
    // The state is reset while the server and the virtual executor still exist; the executor's
    // scope is given up last.
    if (active) state().reset();
    SignedInTlsTest::TearDown();
    scope.reset();
  }

  static BusinessState& state() { return BusinessState::instance(); }
  BusinessRoutes& routes() { return server->serviceApi().module<BusinessRoutes>(); }
  void company(const Json& lists) { routes().setCompany(server->serviceApi().state(), lists); }

  // Runs the loop, moving virtual time on only while no reply is on its way; the limit is
  // a safety bound in rounds, not a timing.
  bool settle(const std::function<bool()>& done) {
    // An idle round moves the clock by 200 ms, so 400 rounds pass at most 80 s of virtual time.
    // That is less than the 300 s refresh period, so one wait cannot run through a whole period.
    // It returns as soon as done() holds, without a further advance.
    for (int round = 0; round < 400; ++round) {
      if (done()) return true;
      if (!virt.pumpIo(30ms)) virt.advance(200ms);
    }
    return done();
  }
  // Lets every reply arrive without moving virtual time (for "nothing more happened").
  void drain() {
    // Stops once 100 ms of real time bring no more input or output. The clock stands still
    // meanwhile, so a timer that is not yet due stays pending.
    while (virt.pumpIo(100ms)) {
    }
  }
  // A failed ASSERT in here leaves only this helper; the calling test goes on.
  void load() {
    const toolkit::async::Future<void> loaded = state().refresh();
    ASSERT_TRUE(settle([&] { return loaded.isReady(); }));
    ASSERT_FALSE(loaded.hasError());
  }
  std::size_t loads() const { return server->requestCount("GET", kLists); }

  // The order matters: members are destroyed in reverse, so the scope goes before the executor and
  // the executor before its clock.
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor virt{clock};
  std::optional<toolkit::async::Executor::Scope> scope;
};

TEST_F(BusinessStateTlsTest, ALoadTakesTheListsAndThenTheBundlesOfTheGrants) {
  company(companyLists());
  // The plan names svc-1 as its entry and svc-2 twice, in others and in a rule. The bundle must
  // list svc-2 once and leave the entry out of its members.
  routes().setPolicy(server->serviceApi().state(), "svc-1",
                     parsed(R"({"organization_id": "org-7", "version": 3, "name": "Office",
                                "config": {"entry_service_id": "svc-1", "others": "svc-2",
                                           "rules": [{"destination": "svc-1"}, {"destination": "svc-2"}]}})"));
  load();
  EXPECT_TRUE(state().loaded());
  EXPECT_TRUE(state().available());
  EXPECT_FALSE(state().loading());
  EXPECT_EQ(state().organizations().size(), 1u) << "items that are no objects are skipped";
  EXPECT_EQ(state().invitations().size(), 1u);
  EXPECT_EQ(state().grants().size(), 2u);
  ASSERT_EQ(state().notifications().size(), 1u) << "a notification whose data is no object is not kept";
  EXPECT_EQ(state().unreadReplies(), 1);
  EXPECT_EQ(state().organizationForService("svc-2"), "org-7");
  EXPECT_EQ(state().vpnNameForService("svc-1"), "Acme HQ");

  // The bundles are fetched after the lists and can arrive once refresh() has already finished, so
  // they need a wait of their own.
  ASSERT_TRUE(settle([] { return !state().bundles().empty(); }));
  const CorporateBundle& bundle = state().bundles().at("svc-1");
  EXPECT_EQ(bundle.name, "Office");
  EXPECT_EQ(bundle.memberServiceIds, std::vector<std::string>{"svc-2"});
  EXPECT_EQ(state().bundles().size(), 1u) << "svc-2's policy is the fixtures' or none, of another entry";
  EXPECT_EQ(server->requestCount("GET", "/business/v1/me/services/svc-2/policy"), 1u);

  // The same grants: their policies are asked again only after 30 minutes.
  load();
  // The drain gives an unwanted policy request time to reach the server; without it the count of 1
  // could be read too early.
  drain();
  EXPECT_EQ(server->requestCount("GET", "/business/v1/me/services/svc-1/policy"), 1u);
  virt.advance(BusinessState::kBundlesMaxAge);
  load();
  ASSERT_TRUE(settle([&] { return server->requestCount("GET", "/business/v1/me/services/svc-1/policy") == 2u; }));
}

TEST_F(BusinessStateTlsTest, A404FromOneListMakesItUnsupportedUntilALoadSucceeds) {
  company(companyLists());
  state().start();
  ASSERT_TRUE(settle([] { return state().loaded(); })) << "start loads at once when signed in";
  EXPECT_TRUE(state().entryVisible());

  // Only the notifications fail while the other three lists still answer. Grants and organisations
  // must be emptied all the same, so a partly supported backend is not shown as a working one.
  server->setFault("GET", kNotifications, RouteFault{.status = 404});
  load();
  EXPECT_TRUE(state().unsupported());
  EXPECT_FALSE(state().loaded());
  EXPECT_FALSE(state().available());
  EXPECT_FALSE(state().entryVisible());
  EXPECT_TRUE(state().grants().empty());
  EXPECT_TRUE(state().organizations().empty());
  ASSERT_TRUE(state().error());
  EXPECT_EQ(state().errorLoad(), 2);

  // Each trigger here would otherwise load: three timer periods, a resume after that much time,
  // and svc-9, which no grant contains. The extra second lets a refresh that was merely delayed
  // show itself.
  const std::size_t before = loads();
  virt.advance(BusinessState::kRefreshPeriod * 3);
  state().resumed();
  state().corporateServicesSeen({"svc-9"});
  drain();
  virt.advance(1s);
  drain();
  EXPECT_EQ(loads(), before) << "no timer, resume or company service refresh while unsupported";

  server->clearFaults();
  load();
  EXPECT_FALSE(state().unsupported()) << "an explicit refresh still loads, and its success clears it";
  EXPECT_TRUE(state().loaded());
}

TEST_F(BusinessStateTlsTest, TheTimerAndResumeRefreshOnlyWhenTheStateIsOldEnough) {
  company(companyLists());
  state().start();
  ASSERT_TRUE(settle([] { return state().loaded(); }));
  EXPECT_EQ(loads(), 1u);
  virt.advance(BusinessState::kRefreshPeriod);
  ASSERT_TRUE(settle([&] { return loads() == 2u && !state().loading(); })) << "the 300 s tick with a company";

  // With the timer stopped, any further load in this test has to come from a resume, the network
  // or an explicit call.
  state().stop();
  // With a company: 299 s after the last load a resume does nothing, at 300 s it loads.
  virt.advance(299s);
  state().resumed();
  drain();
  EXPECT_EQ(loads(), 2u);
  virt.advance(1s);
  state().resumed();
  ASSERT_TRUE(settle([&] { return loads() == 3u && !state().loading(); }));

  // The network is back (the back-off was reset after a network failure): with a company,
  // a refresh.
  ApiBackoff::instance().observe(std::make_exception_ptr(
      toolkit::http::HttpException::transport(toolkit::http::FailureKind::connectionError, nullptr, {})));
  ApiBackoff::instance().reset("network_change");
  ASSERT_TRUE(settle([&] { return loads() == 4u && !state().loading(); }));

  // Without a company the threshold is six hours.
  company(parsed(R"({"organizations": [], "grants": [], "invitations": [], "notifications": []})"));
  // The threshold follows from the lists last loaded, so the empty company has to be loaded before
  // the longer wait applies.
  load();
  ASSERT_FALSE(state().hasCompany());
  ASSERT_EQ(loads(), 5u);
  virt.advance(BusinessState::kResumeWithoutCompany - 1s);
  state().resumed();
  drain();
  EXPECT_EQ(loads(), 5u);
  virt.advance(1s);
  state().resumed();
  ASSERT_TRUE(settle([&] { return loads() == 6u && !state().loading(); }));
}

TEST_F(BusinessStateTlsTest, AnUnknownCompanyServiceRefreshesOnceUntilTheAccountChanges) {
  company(companyLists());
  state().start();
  // Stopping straight after the start removes the timer but lets the first load finish, so the
  // counts below come from reported services alone.
  state().stop();
  ASSERT_TRUE(settle([] { return state().loaded(); }));
  state().corporateServicesSeen({"svc-1"});
  drain();
  EXPECT_EQ(loads(), 1u) << "a service the grants know";
  // One unknown id in the report is enough, even next to a known one.
  state().corporateServicesSeen({"svc-1", "svc-9"});
  ASSERT_TRUE(settle([&] { return loads() == 2u && !state().loading(); }));
  // The reloaded grants still lack svc-9. Without remembering that it was already asked about,
  // each new report would cause another load.
  state().corporateServicesSeen({"svc-9"});
  drain();
  EXPECT_EQ(loads(), 2u) << "the same service reported twice causes one refresh";
}

TEST_F(BusinessStateTlsTest, MarkingAReplyReadPatchesItAndReloads) {
  company(companyLists());
  load();
  ASSERT_EQ(state().unreadReplies(), 1);
  // The id is passed as text although the list holds it as the number 41; both must name the same
  // notification.
  const toolkit::async::Future<void> marked = state().markReplyRead("41");
  ASSERT_TRUE(settle([&] { return marked.isReady(); }));
  ASSERT_FALSE(marked.hasError()) << toolkit::async::describe(marked.error());
  EXPECT_EQ(routes().notifications(server->serviceApi().state())[0]["data"]["read"], true);
  EXPECT_EQ(state().unreadReplies(), 0) << "reloaded after the change";

  const std::size_t before = loads();
  const toolkit::async::Future<void> unknown = state().markReplyRead("999");
  ASSERT_TRUE(settle([&] { return unknown.isReady(); }));
  EXPECT_TRUE(unknown.hasError()) << "the PATCH's failure reaches the caller";
  drain();
  EXPECT_EQ(loads(), before) << "and nothing is reloaded";
}

TEST_F(BusinessStateTlsTest, ASignOutDuringALoadDropsItsReplies) {
  company(companyLists());
  state().start();
  ASSERT_TRUE(settle([] { return state().loaded(); }));
  // The backend now holds other grants, so a late reply that was wrongly accepted would show up as
  // svc-9.
  company(parsed(R"({"grants": [{"id": "g-9", "organization_id": "org-9", "vpn": {"data": {"service_id": "svc-9"}}}]})"));
  const toolkit::async::Future<void> loading = state().refresh();
  ASSERT_TRUE(state().loading());
  // The token goes before the revision is raised, so whatever reacts to the account change already
  // finds the user signed out.
  MyAPI::accessToken.reset();
  MyAPI::accountRevision().raise();
  ASSERT_TRUE(settle([&] { return loading.isReady(); }));
  drain();
  EXPECT_FALSE(state().loaded());
  EXPECT_FALSE(state().loading());
  EXPECT_TRUE(state().grants().empty()) << "emptied by the account change, not refilled by the late replies";
  EXPECT_EQ(state().organizationForService("svc-9"), std::nullopt);
  EXPECT_FALSE(state().error()) << "a failure after the account change changes nothing";
  const std::size_t before = loads();
  // Two periods would bring two ticks if the timer were still running.
  virt.advance(BusinessState::kRefreshPeriod * 2);
  drain();
  EXPECT_EQ(loads(), before) << "the timer stopped with the sign-out";
}

}  // namespace
}  // namespace korvel::app
