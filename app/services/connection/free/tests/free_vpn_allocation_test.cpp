// Free allocations on virtual time against a scripted backend: which requests go out, what
// comes back, what is kept and what is refused.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/services/split_exits/local_split_storage.h"
#include "app/services/api/tests/account_test_world.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/free/tests/free_backend_script.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/feature_flags/offline_first.h"
#include "app/services/protocols/draxo_trust_roots.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/hex.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using toolkit::async::Future;

using testing::FreeBackendScript;
using testing::js;
using testing::kSessionA;
using testing::kSessionB;

class FreeAllocationTest : public testing::AccountTestWorld {
 protected:
  // Puts the process-wide services on the fixture's storage, files and clock. The protocol must
  // share the clock of the scripted leases: their "issued_at" and "expires_at" are virtual times,
  // which the real clock would misjudge.
  FreeAllocationTest() {
    FreeVpnConnection::reset();
    OfflineFirstPolicy::restoreDefaults();
    CacheSealer::configure({.storage = storage, .files = files, .workers = nullptr, .memoryOnly = false});
    DraxoIdentityStore::configure({.storage = storage});
    // With a folder and memoryOnly off, the kept allocation goes to a file in "/support", which
    // the tests read, replace and check for removal.
    FreeVpnConnection::configure(
        {.files = files, .folder = [] { return std::string("/support"); }, .memoryOnly = false});
    DraxoVPNProtocol::configure({nullptr, &clock});
    backend.clock = &clock;
    fake->setHandler([this](const http::FakeRequest& r) { return backend.answer(r); });
    signIn(token("owner-1"), "r1");
  }
  ~FreeAllocationTest() override {
    // The order matters: queued work still uses the storage, files and clock, so it runs first.
    // The empty configurations then drop the references to them, because those settings outlive
    // the fixture.
    executor.runUntilIdle();
    FreeVpnConnection::reset();
    FreeVpnConnection::configure({});
    DraxoIdentityStore::configure({});
    CacheSealer::configure({});
    DraxoVPNProtocol::configure({});
  }

  FreeAllocationResult allocate(std::function<bool()> isCurrent = [] { return true; }) {
    // Waits for the result, not for what the allocation leaves running behind it. Tests that look
    // at the kept allocation run the executor until idle first.
    return await(FreeVpnConnection::allocateSavedDetailed(std::move(isCurrent)));
  }
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    const std::string prefix = "https://api.korvelvpn.test/api/free-vpn/";
    for (const auto& r : fake->requests()) {
      // The query stays in the text, so "GET config" in count and bodiesOf stands for exactly that
      // call without a query. Requests outside the free API are left out.
      if (r.url.starts_with(prefix)) out.push_back(r.method + " " + r.url.substr(prefix.size()));
    }
    return out;
  }
  std::vector<json::Json> bodiesOf(const std::string& call) const {
    std::vector<json::Json> out;
    const std::string prefix = "https://api.korvelvpn.test/api/free-vpn/";
    for (const auto& r : fake->requests()) {
      if (r.url.starts_with(prefix) && r.method + " " + r.url.substr(prefix.size()) == call) {
        // Parses the body as JSON and takes the value unchecked, so this suits calls that send
        // one, such as "POST session" and "DELETE session".
        out.push_back(json::parse(r.body).value());
      }
    }
    return out;
  }
  std::size_t count(const std::string& call) const {
    const std::vector<std::string> all = calls();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), call));
  }

  testing::ScopedConnectionState controller;
  FreeBackendScript backend;
};

TEST_F(FreeAllocationTest, AllocatesTheSavedConfigurationAndKeepsIt) {
  const FreeAllocationResult got = allocate();
  // A result without service and without error means the allocation was abandoned, hence the
  // fallback text of the message.
  ASSERT_TRUE(got.service) << (got.error ? got.error->reason : "abandoned");
  EXPECT_EQ(got.service->id(), std::string("free:") + kSessionA);
  EXPECT_FALSE(got.error);
  EXPECT_FALSE(FreeVpnConnection::lastError());

  const std::vector<json::Json> sent = bodiesOf("POST session");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["city_ids"], js("[21]"));
  EXPECT_EQ(sent[0]["domestic_country_code"], "DE");
  // The field has to be missing altogether, not false: a takeover is sent when one was asked for
  // and at no other time.
  EXPECT_FALSE(sent[0].contains("takeover"));
  EXPECT_TRUE(crypto::isLowerHex(sent[0]["key_id"].get<std::string>(), 32));
  EXPECT_TRUE(sent[0]["public_key"].get<std::string>().starts_with("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAA"));
  for (const auto& r : fake->requests()) {
    if (r.url.find("/free-vpn/") == std::string::npos) continue;
    EXPECT_EQ(r.headers.value("X-Korvel-Capabilities"), "draxo_extra_port") << r.url;
    EXPECT_EQ(r.headers.value("Accept-Language"), "en") << r.url;
  }
  // The identity stays the device's: a second allocation sends the same key.
  EXPECT_TRUE(storage->stored(DraxoIdentityStore::nameFor("owner-1")));

  // The kept allocation is sealed on disk and serves the owner while the backend is away.
  executor.runUntilIdle();
  const std::string kept = await(files->readAll("/support/free_kept_allocation_v1.json"));
  EXPECT_TRUE(CacheSealer::isSealed(kept));
  // One connection failure is queued, for the first request of the next allocation. The other
  // replies remain available, so a new session could be made if the code went on instead of
  // falling back.
  backend.scripted["GET config"] = {http::FakeReply::failure(http::FailureKind::connectionError)};
  const FreeAllocationResult offline = allocate();
  ASSERT_TRUE(offline.service);
  EXPECT_EQ(offline.service->id(), got.service->id());
  EXPECT_EQ(bodiesOf("POST session").size(), 1u) << "the kept allocation needs no new session";
  EXPECT_EQ(bodiesOf("POST session").back()["key_id"], sent[0]["key_id"]);
}

TEST_F(FreeAllocationTest, AKeptAllocationNeedsMoreThan900sLeftAndItsOwner) {
  // One second above the limit, so that a single step of the clock at the end of the test reaches
  // exactly 900 s.
  backend.leaseLifetime = 901s;
  ASSERT_TRUE(allocate().service);
  executor.runUntilIdle();
  // No test at all counts as current, while the test below that answers false gets nothing.
  const ActiveServicePtr kept = await(FreeVpnConnection::keptAllocation(nullptr));
  ASSERT_TRUE(kept) << "901 s left";
  ASSERT_EQ(kept->serviceProtocols().size(), 1u);
  EXPECT_EQ(kept->serviceProtocols()[0].id(), "korvel-draxo");
  // The other owner is refused the allocation, but it is not deleted: the file read back further
  // down still serves owner-1.
  signIn(token("owner-2"), "r2");
  EXPECT_FALSE(await(FreeVpnConnection::keptAllocation(nullptr))) << "another owner's";
  signIn(token("owner-1"), "r1");
  EXPECT_FALSE(await(FreeVpnConnection::keptAllocation([] { return false; }))) << "no longer current";
  // A server value of false switches kept starts off even with a good lease on disk. The defaults
  // come back at once, because the checks that follow need them.
  OfflineFirstPolicy::applyServerValue(json::Json(false));
  EXPECT_FALSE(await(FreeVpnConnection::keptAllocation(nullptr))) << "offline-first starts are off";
  OfflineFirstPolicy::restoreDefaults();

  // A kept service that is no free service is ignored, whatever it carries.
  json::Json paid{{"owner", "owner-1"}, {"saved_at", "2026-01-01T00:00:00.000Z"}};
  paid["service"] = kept->toJson();
  // Owner, protocols and lease stay those of the good allocation, and just the id loses its
  // "free:" form.
  paid["service"]["id"] = "1001";
  // Sealed in the proper way, so that the refusal comes from the id and not from a text that
  // cannot be opened.
  const std::optional<std::string> sealed =
      await(CacheSealer::seal(json::writeCompact(paid, json::Utf8Policy::RefuseInvalid).value()));
  ASSERT_TRUE(sealed);
  const std::string original = await(files->readAll("/support/free_kept_allocation_v1.json"));
  await(files->writeAndFlush("/support/free_kept_allocation_v1.json", *sealed, kOwnerOnly));
  EXPECT_FALSE(await(FreeVpnConnection::keptAllocation(nullptr)));
  await(files->writeAndFlush("/support/free_kept_allocation_v1.json", original, kOwnerOnly));
  // With the original text back the allocation is served again, which proves that the refusal
  // before it was about the content of the file.
  ASSERT_TRUE(await(FreeVpnConnection::keptAllocation(nullptr)));

  clock.advance(1s);
  EXPECT_FALSE(await(FreeVpnConnection::keptAllocation(nullptr))) << "exactly 900 s left is too little";
  // Forgetting removes the file itself; an expired allocation that is merely refused may still lie
  // on disk.
  await(FreeVpnConnection::forgetKept());
  EXPECT_FALSE(await(files->status("/support/free_kept_allocation_v1.json")).exists()) << "forgotten";
}

TEST_F(FreeAllocationTest, OutagesFallBackToTheKeptAllocationOtherFailuresDoNot) {
  struct Case {
    const char* name;
    http::FakeReply reply;
    bool outage;
  };
  // Fills the kept allocation with a lease of one hour. Without it an outage would have nothing to
  // fall back to and would look like any other failure.
  ASSERT_TRUE(allocate().service);
  executor.runUntilIdle();
  std::vector<Case> cases;
  cases.push_back({"429", FreeBackendScript::refusal(429, "free_rate_limited"), true});
  cases.push_back({"503", FreeBackendScript::refusal(503, "free_unavailable"), true});
  cases.push_back({"404", FreeBackendScript::refusal(404, "free_not_found"), false});
  for (Case& c : cases) {
    // The queue holds one reply per round and the first request uses it up, so no refusal is
    // carried over to the next case.
    backend.scripted["GET config"] = {std::move(c.reply)};
    const std::size_t sessionsBefore = count("POST session");
    const FreeAllocationResult got = allocate();
    if (c.outage) {
      EXPECT_TRUE(got.service && !got.error) << c.name;
      // Counted against the number before the call, because the requests of earlier rounds stay in
      // the list.
      EXPECT_EQ(count("POST session"), sessionsBefore) << c.name;
    } else {
      // A 404 is the backend's own answer about the configuration, so it reaches the caller and
      // lastError although a usable allocation is kept.
      ASSERT_TRUE(got.error) << c.name;
      EXPECT_EQ(got.error->reason, "free_not_found") << c.name;
      EXPECT_EQ(FreeVpnConnection::lastError()->reason, "free_not_found") << c.name;
    }
  }
}

TEST_F(FreeAllocationTest, SavedConfigurationsThatCannotBeAllocated) {
  struct Case {
    const char* name;
    std::string config;
    std::string reason;
  };
  // One or two different cities with positive ids are accepted. The last row is well formed but
  // names FR, for which the capabilities hold no domestic profile, and so gets a reason of its
  // own.
  const std::vector<Case> cases{
      {"no saved configuration", "{}", "free_validation"},
      {"a repeated city", R"({"city_ids":[4,4],"domestic_country_code":"DE"})", "free_validation"},
      {"city 0", R"({"city_ids":[0],"domestic_country_code":"DE"})", "free_validation"},
      {"no city", R"({"city_ids":[],"domestic_country_code":"DE"})", "free_validation"},
      {"three cities", R"({"city_ids":[1,2,3],"domestic_country_code":"DE"})", "free_validation"},
      {"a rule that is no object", R"({"city_ids":[21],"domestic_country_code":"DE","split_rules":[1]})",
       "free_validation"},
      {"no policy for the country", R"({"city_ids":[21],"domestic_country_code":"FR"})",
       "free_domestic_policy_missing"},
  };
  for (const Case& c : cases) {
    backend.config = js(c.config);
    const FreeAllocationResult got = allocate();
    ASSERT_TRUE(got.error) << c.name;
    EXPECT_EQ(got.error->reason, c.reason) << c.name;
    EXPECT_EQ(FreeVpnConnection::lastError()->reason, c.reason) << c.name;
  }
  // Counted over all rows: a bad configuration is refused before the session status is read, and
  // so before a session could be taken.
  EXPECT_EQ(count("POST session"), 0u);
  EXPECT_EQ(count("GET status"), 0u);

  // A valid configuration again, so that the capabilities alone decide; their "blocked_reason"
  // becomes the reason of the error.
  backend.config = js(R"({"city_ids":[21],"domestic_country_code":"DE"})");
  backend.capabilities["available"] = false;
  backend.capabilities["blocked_reason"] = "free_period_expired";
  EXPECT_EQ(allocate().error->reason, "free_period_expired");
}

TEST_F(FreeAllocationTest, TheStatusDecidesBetweenRefreshNewSessionAndBusy) {
  backend.status = js(R"({"session":{"state":"reserved"}})");
  // A "reserved" session is neither refreshed nor replaced, so no request that would change it may
  // go out.
  EXPECT_EQ(allocate().error->reason, "free_unavailable");
  EXPECT_EQ(count("POST session") + count("POST refresh"), 0u);

  // An active session of the same configuration is refreshed; when it is gone meanwhile, one
  // new session follows, never a takeover.
  backend.status =
      json::Json{{"session",
                  {{"state", "active"},
                   {"expires_at", time::formatIso8601(clock.wallNow() + 1h)},
                   {"session_id", kSessionB},
                   {"config", js(R"({"domestic_country_code":"DE","city_ids":[21],"split_rules":null})")}}}};
  // The status lists "split_rules" as null where the saved configuration has an empty list, and it
  // names no revision; both still count as the same configuration. The id of session B shows that
  // the session was refreshed, since a new one would be session A.
  ASSERT_EQ(allocate().service->id(), std::string("free:") + kSessionB);
  EXPECT_EQ(count("POST refresh"), 1u);
  EXPECT_EQ(count("POST session"), 0u);

  backend.scripted["POST refresh"] = {FreeBackendScript::refusal(409, "free_unavailable")};
  ASSERT_EQ(allocate().service->id(), std::string("free:") + kSessionA);
  // Both counts run from the start of the test: one refresh from the call before and the refused
  // one from this call, then a single new session.
  EXPECT_EQ(count("POST refresh"), 2u);
  ASSERT_EQ(bodiesOf("POST session").size(), 1u);
  EXPECT_FALSE(bodiesOf("POST session")[0].contains("takeover"));
}

TEST_F(FreeAllocationTest, ARefusedProfileEndsItsNewSession) {
  // The profile's rate is not the capabilities' 10 Mbit/s.
  backend.rateKbps = 5000;
  FreeAllocationResult got = allocate();
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->reason, "free_domestic_profile_mismatch");
  // The backend had already made the session when the profile was refused. Unless it is ended, it
  // would go on occupying the account's single client place.
  ASSERT_EQ(bodiesOf("DELETE session").size(), 1u);
  EXPECT_EQ(bodiesOf("DELETE session")[0], (json::Json{{"session_id", kSessionA}}));

  // With limits of 5 Mbit/s the same profile passes.
  backend.capabilities["limits"] = js(R"({"max_clients":1,"rate_mbps":5})");
  // 5 Mbit/s in the limits equals the 5000 kbit/s of the profile, so the comparison is between the
  // two values and not against a fixed rate.
  EXPECT_TRUE(allocate().service);

  // A signature that does not verify: ended too, "free_unavailable".
  backend.scripted["POST session"] = {FreeBackendScript::success(json::Json{
      {"session", {{"session_id", kSessionA}}},
      {"profile", js(R"({"schema_version":1,"key_id":"draxo-test-1","payload":"e30=","signature":"AAAA"})")}})};
  got = allocate();
  EXPECT_EQ(got.error->reason, "free_unavailable");
  // One end from the rate mismatch and one from this signature; the allocation that passed in
  // between ended nothing.
  EXPECT_EQ(bodiesOf("DELETE session").size(), 2u);

  // Not while the controller runs exactly that free service.
  MyVPN::state().activeServiceId = std::string("free:") + kSessionA;
  backend.rateKbps = 7000;
  EXPECT_EQ(allocate().error->reason, "free_domestic_profile_mismatch");
  EXPECT_EQ(bodiesOf("DELETE session").size(), 2u);
}

TEST_F(FreeAllocationTest, TheBackendsOtherCitiesAreNoted) {
  backend.config = js(R"({"city_ids":[3,7],"domestic_country_code":"DE","config_revision":"rev-1"})");
  backend.allocateCities = std::vector<std::int64_t>{7};
  const FreeAllocationResult got = allocate();
  // Cities other than the ones asked for are no refusal: the allocation of {7} for the saved {3,
  // 7} is accepted, and the records follow the backend.
  ASSERT_TRUE(got.service);
  ASSERT_TRUE(FreeVpnConnection::lastSaved());
  EXPECT_EQ(FreeVpnConnection::lastSaved()->cityIds, std::vector<std::int64_t>{7});
  // "rev-9" comes from the session in the reply, not from the "rev-1" that was read before. A
  // later save has to build on the newer one.
  EXPECT_EQ(FreeVpnConnection::lastSaved()->configRevision, "rev-9");
  ASSERT_TRUE(FreeVpnConnection::recentSavedSnapshot());
  EXPECT_EQ(FreeVpnConnection::recentSavedSnapshot()->second["city_ids"], js("[7]"));
  clock.advance(60s);
  EXPECT_TRUE(FreeVpnConnection::recentSavedSnapshot()) << "60 s still counts";
  // The limit of 60 s is inclusive, so one millisecond more is the first moment at which the
  // snapshot is gone.
  clock.advance(1ms);
  EXPECT_FALSE(FreeVpnConnection::recentSavedSnapshot());
}

TEST_F(FreeAllocationTest, TakeoverAndRouteOverrideAreUsedOnce) {
  backend.config = js(R"({"city_ids":[21],"domestic_country_code":"DE"})");
  FreeVpnConnection::requestTakeoverOnNextAllocate();
  // The exit 21 is the saved city, with 11 put in front as the entry; the saved configuration
  // itself is not changed.
  FreeVpnConnection::useRouteOnNextAllocate({11, 21}, 21);
  ASSERT_TRUE(allocate().service);
  ASSERT_TRUE(allocate().service);
  const std::vector<json::Json> sent = bodiesOf("POST session");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["takeover"], true);
  EXPECT_EQ(sent[0]["city_ids"], js("[11,21]"));
  // The single status read belongs to the second allocation, which has no takeover left to use.
  EXPECT_EQ(count("GET status"), 1u) << "a takeover reads no status";
  EXPECT_FALSE(sent[1].contains("takeover"));
  EXPECT_EQ(sent[1]["city_ids"], js("[21]"));

  // Another owner's request is inert.
  FreeVpnConnection::requestTakeoverOnNextAllocate();
  // The request was noted for owner-1, who is no longer signed in when the allocation runs.
  // Applied here, it would end a session of another account.
  signIn(token("owner-2"), "r2");
  ASSERT_TRUE(allocate().service);
  EXPECT_FALSE(bodiesOf("POST session").back().contains("takeover"));
}

TEST_F(FreeAllocationTest, PerDeviceSplitRulesReplaceTheSavedOnes) {
  backend.config = js(R"({"city_ids":[21],"domestic_country_code":"DE","split_rules":[{"target":"a.de"}]})");
  std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
  // The switch and the local rules are both kept per owner, so they must be written for the owner
  // who is signed in.
  await(prefs->setBool("split_tunnel_per_device_only:owner-1", true));
  await(writeLocalFreeSplitRules(prefs, {js(R"({"target":"local.de"})")}, "owner-1"));
  ASSERT_TRUE(allocate().service);
  EXPECT_EQ(bodiesOf("POST session")[0]["split_rules"], js(R"([{"target":"local.de"}])"));
}

TEST_F(FreeAllocationTest, ConcurrentCallsShareOneAllocation) {
  // The delay of 2 s keeps the allocation in flight long enough for the second caller to join it
  // and then lose interest.
  backend.scripted["POST session"] = {backend.lease(kSessionA, js("[21]")).after(2s)};
  bool secondCurrent = true;
  Future<FreeAllocationResult> first = FreeVpnConnection::allocateSavedDetailed([] { return true; });
  Future<FreeAllocationResult> second = FreeVpnConnection::allocateSavedDetailed([&] { return secondCurrent; });
  executor.advance(1s);
  // Changed after joining and before the reply. The shared allocation goes on because the first
  // caller's test still holds, and each caller's own test is asked again when the result arrives.
  secondCurrent = false;
  const FreeAllocationResult a = await(first);
  const FreeAllocationResult b = await(second);
  ASSERT_TRUE(a.service);
  EXPECT_FALSE(b.service || b.error) << "its own test failed: abandoned for that caller";
  EXPECT_EQ(count("POST session"), 1u);
  // Both callers are served by one read of the configuration, so the second joined at the start
  // and did not merely reuse the session.
  EXPECT_EQ(count("GET config"), 1u);

  // Once it is over, the next call allocates anew.
  ASSERT_TRUE(allocate().service);
  EXPECT_EQ(count("GET config"), 2u);
}

TEST_F(FreeAllocationTest, SignedOutOrNoLongerCurrent) {
  // A caller that is no longer current gets no error, and nothing is sent for it, as the check of
  // the calls below confirms.
  EXPECT_FALSE(allocate([] { return false; }).error);
  MyAPI::_clearTokensForAccountChange();
  EXPECT_EQ(allocate().error->reason, "free_sign_in_required");
  EXPECT_EQ(FreeVpnConnection::lastError()->reason, "free_sign_in_required");
  EXPECT_TRUE(calls().empty());

  // A sign-out while the configuration is on its way abandons the allocation.
  signIn(token("owner-1"), "r1");
  // The reply takes 1 s and the sign-out comes after 500 ms, so the configuration arrives for an
  // account that is gone.
  backend.scripted["GET config"] = {FreeBackendScript::success(backend.config).after(1s)};
  Future<FreeAllocationResult> pending = FreeVpnConnection::allocateSavedDetailed([] { return true; });
  executor.advance(500ms);
  MyAPI::_clearTokensForAccountChange();
  const FreeAllocationResult got = await(pending);
  // Neither service nor error: unlike a call made while signed out, which reports
  // "free_sign_in_required", an allocation overtaken by the sign-out ends silently and takes no
  // session.
  EXPECT_FALSE(got.service || got.error);
  EXPECT_EQ(count("POST session"), 0u);
}

}  // namespace
}  // namespace korvel::app
