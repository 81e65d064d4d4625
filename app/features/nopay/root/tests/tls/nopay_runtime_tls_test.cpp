// The composition root's own objects against the local test backend over real TLS: the
// production transport (the API endpoint's connection settings, the door pins), the API
// client, the outbox, the offer service and the controller carry a start through the
// engine. The runner's channel has no handler here, so the tunnel never comes up: the
// engine reports a failed pick and the trial stays stored for another start.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/api/transport/nopay_http_client.h"
#include "app/features/nopay/boot/nopay_boot.h"
#include "app/features/nopay/doors/dns/nopay_door_txt_resolver.h"
#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/root/nopay.h"
#include "app/features/nopay/root/nopay_http_doh_transport.h"
#include "app/features/nopay/root/nopay_runtime.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/preferences/preferences.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "lib/json/reader.h"
#include "testing/backend/nopay/nopay_backend.h"
#include "testing/backend/nopay/nopay_doh_server.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;

class NopayRuntimeTlsTest : public korvel::testing::backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Preferences::setStorage(nullptr);
    DraxoIdentityStore::configure({.storage = storage});
    ApiEndpoint::setContext(testing::backendEndpointContext(executor, *server, address));
    NopayBoot::setContext({.secureStorage = storage,
                           .configuredDoorHosts = [] { return std::vector<std::string>(); },
                           .accountKey = [] { return std::string(); },
                           .accountRevision = &revision});
    NopayRuntime::reset();
    Nopay::reset();
    NopayRuntime::setContext(
        {.executor = &executor,
         .messenger = &messenger,
         .packageInfo = [] { return async::makeReadyFuture(PackageInfo{.version = "3.4.0", .buildNumber = "512"}); },
         .osVersion = [] { return std::string("Windows 11 Pro 10.0.22631 with a long build text"); }});
  }
  void TearDown() override {
    NopayRuntime::reset();
    NopayRuntime::setContext({});
    Nopay::reset();
    NopayBoot::setContext({});
    ApiEndpoint::setContext({});
    DraxoIdentityStore::configure({});
  }

  async::Executor::Scope scope{executor};
  toolkit::channels::BinaryMessenger messenger{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  async::ChangeNotifier revision;
};

TEST_F(NopayRuntimeTlsTest, TheBuiltEngineLoadsTheOfferAndStartsATrialOnTheBackend) {
  async::Future<std::shared_ptr<NopayEngine>> ensured = NopayRuntime::ensure("de");
  ASSERT_TRUE(pump(ensured));
  ASSERT_FALSE(ensured.hasError());
  auto engine = std::dynamic_pointer_cast<NopayLiveEngine>(ensured.value());
  ASSERT_NE(engine, nullptr) << "the build failed: the holder still offers the off engine";
  EXPECT_EQ(Nopay::engine(), engine);

  async::Future<bool> available = engine->offerAvailable();
  ASSERT_TRUE(pump(available));
  ASSERT_FALSE(available.hasError());
  EXPECT_TRUE(available.value()) << "the backend's offer reached the engine";

  async::Future<NopayStartResult> started = engine->start("att-root", true);
  ASSERT_TRUE(pump(started, std::chrono::seconds(120)));
  ASSERT_FALSE(started.hasError());
  const NopayStartResult result = started.value();

  const std::optional<korvel::testing::backend::NopayTrial> trial = server->nopay().latestTrial();
  ASSERT_TRUE(trial) << "the start reached the backend";
  EXPECT_EQ(trial->attemptId, "att-root");
  EXPECT_EQ(result.kind, NopayStartResultKind::pickFailed) << nameOf(result.kind);
  // No route came up: the granted trial and its credentials stay in start-up's trial store
  // for another start, and the pick asked the backend for a route through the same client.
  const std::optional<NopayTrialCredentials> held = NopayBoot::trialStore()->credentials();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->trialId, trial->id);
  EXPECT_EQ(held->trialSecret, trial->secret);
  EXPECT_EQ(trial->state, "connecting") << "the pick's connect reached the backend";

  // Who called: the build's version text and number, the install word, the UI language.
  bool sawStart = false;
  for (const korvel::testing::backend::ReceivedRequest& request : server->requests()) {
    if (request.method != "POST" || request.route != "/nopay/start") continue;
    sawStart = true;
    EXPECT_EQ(request.header("X-Client-Version"), "3.4.0+512");
    EXPECT_EQ(request.header("X-Client-Platform"), "windows");
    EXPECT_EQ(request.header("X-Client-Install"), "unknown");
    EXPECT_EQ(request.header("Accept-Language"), "de");
    const std::optional<json::Json> body = json::readBounded(request.body, 65536);
    ASSERT_TRUE(body && body->is_object());
    EXPECT_EQ(body->value("os_version", std::string()), "Windows 11 Pro 10.0.22631 with a") << "cut to 32 bytes";
  }
  EXPECT_TRUE(sawStart);
}

// The door TXT lookup as the root wires it: the resolver's GET over the production
// transport, to a DNS-over-HTTPS resolver of the JSON kind on loopback.
TEST_F(NopayRuntimeTlsTest, TheDoorRecordIsReadOverTheTestDrivesOwnTransport) {
  const std::string resolverHost = "doh-one.resolver.test";
  std::unique_ptr<korvel::testing::backend::NopayDohServer> doh;
  try {
    doh = std::make_unique<korvel::testing::backend::NopayDohServer>(korvel::testing::backend::NopayDohServer::Settings{
        .bindAddress = address, .certificate = server->issueCertificate({.dnsNames = {resolverHost}})});
  } catch (const std::exception& e) {
    KORVEL_PEER_UNAVAILABLE(std::string("DNS-over-HTTPS resolver: ") + e.what());
  }
  const std::string port = std::to_string(doh->port());
  ApiEndpointContext endpoint = testing::backendEndpointContext(executor, *server, address);
  endpoint.curl.connectTo.push_back(resolverHost + ":" + port + ":" + address + ":" + port);
  ApiEndpoint::setContext(std::move(endpoint));
  doh->setTxt("_doors.korvel.test", {{korvel::testing::backend::NopayDohServer::doorTxt({"a.door.test", "b.door.test"})}});

  std::shared_ptr<NopayHttpClient> transport = NopayHttpClient::create([](const std::string&) { return std::nullopt; });
  NopayDoorTxtResolver resolver(std::make_shared<NopayHttpDohTransport>(transport), "_doors.korvel.test",
                                {{.base = "https://" + resolverHost + ":" + port, .path = "/resolve"}});
  async::Future<std::optional<std::string>> found = resolver.lookup();
  ASSERT_TRUE(pump(found));
  ASSERT_FALSE(found.hasError());
  // The record's "data" as the resolver hands it on (the door list reads the quoted form).
  EXPECT_EQ(found.value(), std::optional<std::string>("\"a.door.test, b.door.test\""));
  ASSERT_EQ(doh->queries().size(), 1u);
  EXPECT_EQ(doh->queries()[0], "/resolve?name=_doors.korvel.test&type=TXT");
}

}  // namespace
}  // namespace korvel::app
