// The controller's start over real TLS against the local test backend: the app's own API
// client, transport and base race carry it; the picker and the native side are scripted.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/api/client/nopay_api.h"
#include "app/features/nopay/api/race/nopay_api_race.h"
#include "app/features/nopay/api/transport/nopay_http_client.h"
#include "app/features/nopay/state/controller/tests/controller_world.h"
#include "platform/toolkit/http/curl_http_adapter.h"
#include "testing/backend/nopay/nopay_backend.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace http = toolkit::http;
namespace backend = korvel::testing::backend;

// This name appears in both the base URL and the curl resolve entry. The two must match, or curl
// would look the name up in DNS instead of using the backend's address.
const std::string kApiHost = "api.korvelvpn.test";

// Builds the controller over a real HTTP stack, while storage, picker, native side, checks and
// doors are test doubles. SetUp wires everything that needs the running server's port, and
// valueOf() pumps the loop until an answer arrives.
class NopayControllerBackendTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    // A skip or a fatal failure in the base SetUp only leaves that function, so without this
    // return the code below would go on to use a server that may not exist.
    if (IsSkipped() || HasFatalFailure()) return;
    Preferences::setStorage(nullptr);
    // The identity store is configured globally and shares the storage that the trial store uses.
    // TearDown puts an empty configuration back.
    DraxoIdentityStore::configure({.storage = storage});
    NopayCorrelation::clear();

    auto security = std::make_shared<http::SecurityContext>(false);
    security->addTrustedCertificatesPem(server->caCertificatePem());
    http::CurlAdapterSettings plain;
    plain.security = security;
    // The entry has curl's host:port:address form. Curl matches it by host and port, so the port
    // must be the one in the base URL below.
    plain.resolve = {kApiHost + ":" + std::to_string(server->port()) + ":" + address};
    // The copy must come after security and resolve are set, since both adapters need them to
    // reach the backend.
    http::CurlAdapterSettings pinned = plain;
    auto transport = std::make_shared<NopayHttpClient>(
        [](const std::string&) { return std::optional<std::string>(); },
        http::HttpClient({}, std::make_shared<http::CurlHttpAdapter>(executor, plain)),
        http::HttpClient({}, std::make_shared<http::CurlHttpAdapter>(executor, pinned)), NopayHttpClient::Gate{});
    auto race = std::make_shared<NopayApiRace>(transport, nopayClock);
    const NopayBase base{NopayVia::primary, "https://" + kApiHost + ":" + std::to_string(server->port()) + "/api"};
    NopayApiWiring wiring;
    wiring.send = [transport](NopayHttpRequest request) { return transport->send(std::move(request)); };
    wiring.race = [race](std::vector<NopayBase> bases) { return race->run(std::move(bases)); };
    wiring.candidates = [base] { return std::vector<NopayBase>{base}; };
    wiring.clock = nopayClock;
    // Credentials are read from the store on each call, so requests made after a start carry the
    // trial saved by that start without new wiring.
    wiring.credentials = [store = store] { return store->credentials(); };
    wiring.accessToken = [] { return std::optional<std::string>(); };
    wiring.storeHeaders = [] { return async::makeReadyFuture(std::map<std::string, std::string>()); };
    const NopayClientInfo info = NopayClientInfo::make("3.4.0+512", "unknown", "en", "Windows 11");
    api = std::make_shared<NopayApi>(wiring, info);

    events = NopayEvents::create(
        {.clock = nopayClock,
         .postEvents = [](std::string, json::Json) {
           // Each post fails at once, so no event batch reaches the backend from here.
           return async::makeFailedFuture<NopayEventsResult>(std::make_exception_ptr(std::runtime_error("held")));
         },
         .deviceId = [] { return async::makeReadyFuture(std::string("device-1")); },
         .preferences = [] { return Preferences::getInstance(); }});
    // Both loads finish before the controller is built. A failed assertion leaves SetUp early,
    // with the controller still null.
    ASSERT_TRUE(pump(events->load()));
    ASSERT_TRUE(pump(store->load()));
    // Built last because the pointers are copied into it here, so api and events must already be
    // set.
    controller = NopayController::create({.api = std::make_shared<ObservedNopayControllerApi>(api),
                                          .picker = picker,
                                          .events = events,
                                          .store = store,
                                          .native = native,
                                          .clock = nopayClock,
                                          .keys = std::make_shared<DraxoNopayKeyProvider>(),
                                          .checks = checks,
                                          .doors = doors,
                                          .otherVpn = otherVpn,
                                          .clientInfo = info});
  }
  void TearDown() override {
    // The controller is null when SetUp was skipped or stopped early. The two resets below clear
    // static state that would otherwise carry over into the next test.
    if (controller) controller->dispose();
    DraxoIdentityStore::configure({});
    NopayCorrelation::clear();
  }

  template <class T>
  T valueOf(const async::Future<T>& f) {
    // EXPECT is used because gtest's ASSERT macros cannot leave a function that returns a value.
    // The check on the next line does the stopping instead.
    EXPECT_TRUE(pump(f));
    if (!f.isReady()) throw std::runtime_error("no answer");
    return f.value();
  }

  // Declared before the other members, so it is constructed first and destroyed last, after
  // everything that may use the executor.
  async::Executor::Scope scope{executor};
  std::shared_ptr<NopayClock> nopayClock = std::make_shared<NopayClock>();
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  // Initialised from the member above it, so storage has to stay declared before the store.
  std::shared_ptr<NopayTrialStore> store = std::make_shared<NopayTrialStore>(storage);
  std::shared_ptr<app::testing::ScriptedPicker> picker = std::make_shared<app::testing::ScriptedPicker>();
  std::shared_ptr<app::testing::ScriptedNative> native = std::make_shared<app::testing::ScriptedNative>(executor);
  std::shared_ptr<app::testing::RecordingChecks> checks = std::make_shared<app::testing::RecordingChecks>();
  std::shared_ptr<app::testing::RecordingDoors> doors = std::make_shared<app::testing::RecordingDoors>();
  // Fixed sources keep the result independent of the network interfaces of the machine running the
  // test.
  std::shared_ptr<OtherVpnDetector> otherVpn = std::make_shared<OtherVpnDetector>(OtherVpnDetector::Sources{
      .ownTunnelActive = [] { return async::makeReadyFuture(false); },
      .interfaceNames = [] { return async::makeReadyFuture(std::vector<std::string>{"eth0"}); }});
  // This pointer and the two below stay null until SetUp, because the api depends on the server's
  // port.
  std::shared_ptr<NopayApi> api;
  std::shared_ptr<NopayEvents> events;
  std::shared_ptr<NopayController> controller;
};

TEST_F(NopayControllerBackendTest, AStartIsGrantedStoredAndACancelledPickStopsItOnTheServer) {
  const std::shared_ptr<const NopayOffer> offer = valueOf(api->fetchOffer());
  ASSERT_TRUE(offer && offer->offerId);

  // Holding the picker before the start keeps the pick pending, which leaves time to inspect both
  // sides and then cancel.
  picker->hold();
  async::Future<NopayStartOutcome> started =
      controller->startTrial(NopayStartParams{.offer = offer, .attemptId = "att-tls"});
  // The second condition ends the wait when the start finishes early, so the assertion below can
  // print its error.
  ASSERT_TRUE(pumpUntil([&] { return controller->busy() == NopayBusy::picking || started.isReady(); }));
  ASSERT_FALSE(started.isReady()) << async::describe(started.error());

  const std::optional<backend::NopayTrial> granted = server->nopay().latestTrial();
  ASSERT_TRUE(granted);
  EXPECT_EQ(granted->attemptId, "att-tls");
  EXPECT_EQ(granted->offerId, *offer->offerId);
  // The id and secret kept locally are compared with the server's own record, which shows that the
  // grant crossed the connection intact.
  ASSERT_TRUE(store->credentials());
  EXPECT_EQ(store->credentials()->trialId, granted->id);
  EXPECT_EQ(store->credentials()->trialSecret, granted->secret);
  EXPECT_EQ(controller->state().phase, NopayPhase::started);
  ASSERT_EQ(picker->inputs.size(), 1u);
  EXPECT_EQ(picker->inputs[0].start.trialId, granted->id);
  EXPECT_FALSE(picker->inputs[0].key.publicKey.empty());

  controller->cancelPick();
  const NopayStartOutcome outcome = valueOf(started);
  EXPECT_EQ(outcome.kind, NopayStartOutcomeKind::pickFailed);
  // The trial is looked up again by id because granted was read before the cancel. The end reason
  // shows that the stop reached the server.
  EXPECT_EQ(server->nopay().trial(granted->id)->endReason, "cancelled");
  EXPECT_FALSE(store->trial());
  EXPECT_EQ(controller->state(), NopayState{});
}

}  // namespace
}  // namespace korvel::app
