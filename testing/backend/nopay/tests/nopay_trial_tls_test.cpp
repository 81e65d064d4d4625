// The free test drive's API over real TLS, on the test's virtual clock: a trial from offer to
// end and extension, the trial credentials every call checks, the connect profile as the
// tunnel core verifies it, the node's authorisation of the key, and the fault switches that
// client tests script.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/time/iso8601.h"
#include "native/draxo/core/profile/profile.h"
#include "testing/backend/nopay/nopay_backend.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/tests/backend_api_tls_test.h"

namespace korvel::testing::backend {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
namespace draxo = core::draxo;

const std::string kKeyId = "0123456789abcdef0123456789abcdef";
// It serves as the caller's key in the connect bodies and, in the profile test, as the host key of
// both nodes of the pair.
const std::string kPublicKey = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIIEZf+qiL8hj6RDkhv+5kdW+QEPhCfKl+kcI9k0RILLk";

// What the node was asked to take, and whether it takes it.
struct NodeBook {
  std::mutex mutex;
  std::vector<DraxoEnrolledDevice> asked;
  bool takes = true;
};

// startTrial fills credentials and trialId, which trialCall and status then use, so it has to run
// before them. Calls expected to succeed go through trialCall; refusals go through call, where the
// test chooses the header, and then refusalOf.
class NopayTrialTest : public BackendApiTlsTest {
 protected:
  void configure(BackendSettings& settings) override {
    BackendApiTlsTest::configure(settings);
    // The lambda holds its own shared pointer to the book, so the book lives as long as the
    // settings keep the authoriser.
    settings.draxoNodeAuthorizer = [book = book](const DraxoEnrolledDevice& device) {
      std::lock_guard lock(book->mutex);
      // The device is noted before the answer is given, so a refused key shows up in the book as
      // well.
      book->asked.push_back(device);
      return book->takes;
    };
  }

  NopayBackend& nopay() { return server->nopay(); }

  // A call with the given trial header ("" sends none).
  http::Response call(const std::string& method, const std::string& path, const std::string& trialHeader,
                      json::Json body = nullptr) {
    http::Options options;
    if (!trialHeader.empty()) options.headers.set("X-Nopay-Trial", trialHeader);
    http::RequestBody payload;
    // A null body leaves the payload empty instead of sending the JSON text null.
    if (!body.is_null()) payload = std::move(body);
    return send(method, path, std::move(payload), std::move(options));
  }
  json::Json trialCall(const std::string& method, const std::string& path, json::Json body = nullptr) {
    return dataOf(call(method, path, credentials, std::move(body)));
  }
  // The refusal's code, after checking its status.
  std::string refusalOf(const http::Response& r, int status) {
    // These are EXPECTs, so after a wrong status the code is still returned and the caller's
    // comparison shows it too.
    EXPECT_EQ(r.statusCode, status) << r.body;
    EXPECT_EQ(r.data.value("status", ""), "error") << r.body;
    return r.data.value("error_code", "");
  }

  json::Json startTrial() {
    // A start needs the id of an offer the backend has made; an invented one is refused as
    // offer_stale.
    const json::Json offer = dataOf(send("GET", "/nopay/offer?platform=windows&build=512&lang=en"));
    const json::Json started = dataOf(send(
        "POST", "/nopay/start",
        json::Json{{"attempt_id", "att-1"}, {"offer_id", offer.value("offer_id", "")}, {"platform", "windows"},
                   {"flow", "A"}, {"quiz", nullptr}}));
    // The credentials are the trial id, a colon and the secret, as the X-Nopay-Trial header
    // carries them.
    credentials = std::to_string(started.value("trial_id", 0)) + ":" + started.value("trial_secret", "");
    trialId = started.value("trial_id", std::int64_t{0});
    return started;
  }
  json::Json connectBody(const std::string& requestId, const std::string& cid) {
    return {{"request_id", requestId}, {"mode", "single"}, {"cid", cid}, {"key_id", kKeyId},
            {"public_key", kPublicKey}, {"n", 1}, {"prepare", false}};
  }
  // The exit is named by its rank under the entry, not by a cid. In the profile test, rank 2
  // reaches exits[1] of the first entry.
  json::Json pairBody(const std::string& requestId, const std::string& entry, int rank) {
    return {{"request_id", requestId}, {"mode", "pair"}, {"entry_cid", entry}, {"exit_rank", rank},
            {"key_id", kKeyId}, {"public_key", kPublicKey}, {"n", 1}, {"prepare", false}};
  }
  // What the record says depends on when it is asked for, so tests call this again after each step
  // of the clock.
  json::Json status() { return trialCall("GET", "/nopay/status")["status"]; }

  // The profile as the tunnel core verifies it before a start, with the backend's roots.
  runtime::Result<std::shared_ptr<const draxo::Profile>> verified(const json::Json& envelope) {
    draxo::TrustRoots roots;
    const json::Json given = json::parse(server->draxoTrustRoots()).value();
    // The roots come as a JSON object of key names to base64 keys; the verifier wants the decoded
    // bytes.
    for (auto it = given.begin(); it != given.end(); ++it) {
      roots.emplace(it.key(), crypto::base64Decode(it->get<std::string>()).value());
    }
    // The verifier takes bytes, so the parsed envelope is written back to compact text, and
    // invalid UTF-8 is an error instead of being altered.
    const std::string text = json::writeCompact(envelope, json::Utf8Policy::RefuseInvalid).value();
    // Validity is judged on the test's virtual clock, not on the machine's time.
    return draxo::VerifyProfile(crypto::asBytes(text), roots, clock.wallNow());
  }
  std::vector<DraxoEnrolledDevice> asked() {
    // The list is copied under the lock, so the caller can look through it without holding the
    // mutex.
    std::lock_guard lock(book->mutex);
    return book->asked;
  }

  std::shared_ptr<NodeBook> book = std::make_shared<NodeBook>();
  std::string credentials;
  std::int64_t trialId = 0;
};

TEST_F(NopayTrialTest, ATrialRunsFromConfirmToExpiryOnTheServersClockAndItsBonusOnce) {
  const json::Json started = startTrial();
  EXPECT_EQ(started.value("contract", ""), "nopay-1");
  // 43 characters of 6 bits make 258 bits, enough for 32 bytes in URL-safe base64 without padding.
  EXPECT_TRUE(std::regex_match(started.value("trial_secret", ""), std::regex("^[A-Za-z0-9_-]{43}$")));
  EXPECT_EQ(started["status"].value("state", ""), "started");
  ASSERT_EQ(started["singles"].size(), 2u);
  EXPECT_EQ(started["singles"][0].value("host", ""), "198.51.100.10");
  EXPECT_EQ(started["entries"][0]["exits"].size(), 2u);

  const json::Json connected = trialCall("POST", "/nopay/connect", connectBody("req-1", "c-de-fra"));
  EXPECT_EQ(connected["route"]["exit"].value("cid", ""), "c-de-fra");
  // A connect does not start the trial's time yet; the confirm does.
  EXPECT_EQ(connected["status"].value("state", ""), "connecting");
  // The virtual clock stands still between calls, so the deadline can be compared to the exact
  // millisecond.
  const auto confirmedAt = clock.wallNow();
  const json::Json confirmed = trialCall("POST", "/nopay/confirm",
                                         {{"request_id", "req-1"}, {"tunnel_ms", 800}, {"checks", json::Json::object()}});
  EXPECT_EQ(confirmed["status"].value("state", ""), "active");
  EXPECT_EQ(confirmed.value("deadline_ms", std::int64_t{0}), time::toUnixMillis(confirmedAt + 15min));
  EXPECT_EQ(confirmed["warn_at_s"], json::Json::array({120, 60}));

  clock.advance(10min);
  // 15 min less the 10 that have passed leaves 5 min, or 300 s.
  EXPECT_EQ(status().value("remaining_s", 0), 300);
  // This lands exactly on the deadline, which already counts as expired: remainingSeconds gives 0
  // from that instant on.
  clock.advance(5min);
  const json::Json ended = status();
  EXPECT_EQ(ended.value("state", ""), "ended");
  EXPECT_EQ(ended.value("end_reason", ""), "expired");
  // The fallback given to value() is the opposite of what is expected, so a missing key fails the
  // check as well.
  EXPECT_TRUE(ended.value("ended_unseen", false));
  // The bonus is on offer because the trial ended by expiry and has not been given one yet.
  EXPECT_TRUE(ended.value("bonus_available", false));
  EXPECT_FALSE(trialCall("POST", "/nopay/end-seen")["status"].value("ended_unseen", true));

  const json::Json extended = trialCall("POST", "/nopay/extend", {{"request_id", "ext-1"}, {"reason", "keep"}});
  EXPECT_EQ(extended["status"].value("state", ""), "active");
  // The extension belongs to the same trial, under the same credentials, as its second session.
  EXPECT_EQ(extended["status"].value("session_no", 0), 2);
  EXPECT_TRUE(extended["status"].value("bonus_granted", false));
  EXPECT_EQ(extended.value("deadline_ms", std::int64_t{0}), time::toUnixMillis(clock.wallNow() + 5min));
  // A new request id keeps this from being taken as a repeat of the first extension. The trial is
  // active again, so the state refuses it.
  EXPECT_EQ(refusalOf(call("POST", "/nopay/extend", credentials, {{"request_id", "ext-2"}, {"reason", "keep"}}), 409),
            "wrong_state");
}

TEST_F(NopayTrialTest, EveryTrialCallRefusesCredentialsTheBackendDidNotIssue) {
  startTrial();
  const std::string id = std::to_string(trialId);
  const std::string secret = credentials.substr(credentials.find(':') + 1);
  // Each header departs from the right one in a single point. The wrong secret has the right
  // length and the short one is a true prefix, so neither a length check nor a prefix comparison
  // would be enough.
  const std::vector<std::pair<const char*, std::string>> headers = {
      {"none", ""},
      {"the wrong secret", id + ":" + std::string(secret.size(), 'A')},
      {"the secret cut short", id + ":" + secret.substr(0, secret.size() - 1)},
      {"an unknown trial", std::to_string(trialId + 1) + ":" + secret},
      {"no separator", id + secret},
      {"a trial id that is no number", "x" + id + ":" + secret},
      {"an empty secret", id + ":"},
  };
  // Seven headers on eight calls make 56 refusals.
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"POST", "/nopay/connect"}, {"POST", "/nopay/confirm"},  {"POST", "/nopay/extend"},
      {"GET", "/nopay/status"},   {"POST", "/nopay/heartbeat"}, {"POST", "/nopay/switch"},
      {"POST", "/nopay/stop"},    {"POST", "/nopay/end-seen"},
  };
  for (const auto& [name, header] : headers) {
    for (const auto& [method, path] : calls) {
      SCOPED_TRACE(std::string(name) + " on " + path);
      // The POST calls share one connect body, whatever they expect themselves. They all have to
      // answer 401, so the credentials decide before the body's content does.
      const json::Json body = method == "GET" ? json::Json(nullptr) : connectBody("req-x", "c-de-fra");
      EXPECT_EQ(refusalOf(call(method, path, header, body), 401), "unauthorized");
    }
  }
  // The record is read from the backend directly, so that checking it does not depend on the API
  // calls under test.
  const std::optional<NopayTrial> untouched = nopay().trial(trialId);
  ASSERT_TRUE(untouched);
  EXPECT_EQ(untouched->state, "started");
  EXPECT_EQ(untouched->connects, 0);
  EXPECT_TRUE(asked().empty()) << "no refused call reached the node";
  EXPECT_EQ(status().value("state", ""), "started") << "the right credentials still work";
}

TEST_F(NopayTrialTest, TheConnectProfileIsOneTheCoreTakesBoundToTheCallersKeyEntryFirst) {
  NopaySettings s = NopaySettings::defaults();
  // Entry and exit get addresses and ports of their own, so the checks can tell which hop comes
  // first.
  s.entries[0].node.endpoint = {.host = "198.51.100.3", .port = 2222, .hostKey = kPublicKey};
  s.entries[0].exits[1].node.endpoint = {.host = "198.51.100.4", .port = 22, .hostKey = kPublicKey};
  // An extra port the nodes serve, which a client can ask for through the port header.
  s.draxoPorts = {8443};
  // The settings go in before the trial starts, so the candidates it picks from have these
  // endpoints.
  nopay().configure(s);
  startTrial();
  // The device id is derived from the key id alone, so the four connects below share one device.
  const std::string deviceId = NopayBackend::deviceIdFor(kKeyId);

  struct Case {
    const char* name;
    json::Json body;
    std::string portHint;
    std::vector<std::pair<std::string, int>> endpoints;  // host and port, entry first
  };
  // "auto" moves only the entry from 2222 to 8443, and the exit keeps 22. A port outside the list,
  // such as 9999, is no error: the node's usual port is used.
  const std::vector<Case> cases = {
      {"a single", connectBody("req-s", "c-de-fra"), "", {{"198.51.100.10", 22}}},
      {"a pair on another exit node", pairBody("req-p", "e-ru-msk", 2), "", {{"198.51.100.3", 2222}, {"198.51.100.4", 22}}},
      {"a pair asking for an extra port", pairBody("req-a", "e-ru-msk", 2), "auto",
       {{"198.51.100.3", 8443}, {"198.51.100.4", 22}}},
      {"a port the node does not serve", connectBody("req-n", "c-de-fra"), "9999", {{"198.51.100.10", 22}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The request is built by hand because call() has no place for the port header.
    http::Options options;
    options.headers.set("X-Nopay-Trial", credentials);
    if (!c.portHint.empty()) options.headers.set("X-Korvel-Draxo-Port", c.portHint);
    const json::Json record = dataOf(send("POST", "/nopay/connect", c.body, std::move(options)));
    auto profile = verified(record["envelope"]);
    // The ASSERT leaves the test before a failed result is dereferenced.
    ASSERT_TRUE(profile) << profile.error().message() << "\n" << record["envelope"].dump();
    const draxo::Profile& p = **profile;
    EXPECT_EQ(p.DeviceID, deviceId);
    EXPECT_EQ(p.Credential.KeyID, kKeyId);
    EXPECT_EQ(p.Credential.PublicKey, kPublicKey);
    EXPECT_EQ(p.DNS, std::vector<std::string>{"10.203.0.1"});
    EXPECT_EQ(p.RequiredFeatures, (std::vector<std::string>{"tcp", "udp"}));
    EXPECT_TRUE(p.ProfileType.empty()) << "no free-tier policy on a test drive";
    ASSERT_EQ(p.Endpoints.size(), c.endpoints.size());
    // The single Endpoint repeats the first of the list, which for a pair is the entry.
    EXPECT_EQ(p.Endpoint, p.Endpoints.front());
    for (std::size_t i = 0; i < c.endpoints.size(); ++i) {
      EXPECT_EQ(p.Endpoints[i].Host, c.endpoints[i].first);
      EXPECT_EQ(p.Endpoints[i].Port, c.endpoints[i].second);
      // The user name is "kd_" and the first 24 characters of the device id, the same on both hops
      // of a pair.
      EXPECT_EQ(p.Endpoints[i].Username, "kd_" + deviceId.substr(0, 24));
    }
    const std::vector<DraxoEnrolledDevice> devices = asked();
    ASSERT_FALSE(devices.empty());
    // The list grows from case to case, so the last element belongs to this connect. Since the
    // hops share one user name, it does not matter which node was asked last.
    EXPECT_EQ(devices.back().nodeUser, p.Endpoint.Username) << "the node was told before the profile was issued";
    EXPECT_EQ(devices.back().authorizedKey, kPublicKey);
  }
}

TEST_F(NopayTrialTest, ANodeThatRefusesTheKeyIssuesNoProfileAndKeepsTheTrialAsItWas) {
  startTrial();
  {
    // The block releases the mutex before the connect: the authoriser takes the same one and could
    // not go on while the test held it.
    std::lock_guard lock(book->mutex);
    book->takes = false;
  }
  const http::Response r = call("POST", "/nopay/connect", credentials, connectBody("req-1", "c-de-fra"));
  EXPECT_EQ(refusalOf(r, 503), "candidate_unavailable");
  EXPECT_EQ(r.data.value("detail", ""), "node_unavailable");
  EXPECT_EQ(status().value("state", ""), "started");
  // The confirm names the refused connect's request id. It was not kept as issued, so the backend
  // does not know it.
  EXPECT_EQ(refusalOf(call("POST", "/nopay/confirm", credentials, {{"request_id", "req-1"}, {"checks", {}}}), 400),
            "bad_request")
      << "nothing was issued to confirm";
}

TEST_F(NopayTrialTest, ConnectsAndConfirmsFollowTheLeaseAndTheStartWindow) {
  startTrial();
  // One names a place outside the catalogue, the other a known entry with a rank it does not have;
  // both count as an unknown candidate.
  const std::vector<std::pair<json::Json, std::string>> badConnects = {
      {connectBody("req-1", "c-xx"), "candidate_unknown"},
      {pairBody("req-1", "e-ru-msk", 9), "candidate_unknown"},
  };
  for (const auto& [body, code] : badConnects) {
    EXPECT_EQ(refusalOf(call("POST", "/nopay/connect", credentials, body), 404), code) << body.dump();
  }
  json::Json noKey = connectBody("req-1", "c-de-fra");
  // An ssh-rsa key is refused as a malformed request, before any lease is made.
  noKey["public_key"] = "ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAABAQ";
  EXPECT_EQ(refusalOf(call("POST", "/nopay/connect", credentials, noKey), 400), "bad_request");

  // req-1 was used in the refused connects above and still works here, so a refusal does not use
  // up the id.
  trialCall("POST", "/nopay/connect", connectBody("req-1", "c-de-fra"));
  // After 90 s without a confirm the connect's lease is gone, and its profile can no longer be
  // confirmed.
  clock.advance(90s);
  EXPECT_EQ(refusalOf(call("POST", "/nopay/confirm", credentials, {{"request_id", "req-1"}, {"checks", {}}}), 409),
            "lease_lapsed");
  EXPECT_EQ(status().value("state", ""), "started") << "back to picking once the only lease lapsed";

  // The trial has now stood for 11.5 min without a connection. It ends as abandoned, not expired,
  // because its time never began to run.
  clock.advance(10min);
  const json::Json abandoned = status();
  EXPECT_EQ(abandoned.value("state", ""), "ended");
  EXPECT_EQ(abandoned.value("end_reason", ""), "abandoned");
  // The refusal's code is "expired" although the end reason is "abandoned"; clients see the two
  // words in different places.
  EXPECT_EQ(refusalOf(call("POST", "/nopay/connect", credentials, connectBody("req-2", "c-de-fra")), 409), "expired");
}

TEST_F(NopayTrialTest, APauseHoldsTheTimeUntilItEndsOrRunsOut) {
  startTrial();
  trialCall("POST", "/nopay/connect", connectBody("req-1", "c-de-fra"));
  trialCall("POST", "/nopay/confirm", {{"request_id", "req-1"}, {"checks", json::Json::object()}});
  // A beat belongs to a pause, so an active trial refuses it.
  EXPECT_EQ(refusalOf(call("POST", "/nopay/heartbeat", credentials, {{"phase", "beat"}, {"cause", "signin"}}), 409),
            "wrong_state");

  // 5 of the 15 min are used before the pause, which leaves the 600 s expected below.
  clock.advance(5min);
  EXPECT_EQ(trialCall("POST", "/nopay/heartbeat", {{"phase", "pause_start"}, {"cause", "signin"}})["status"]
                .value("state", ""),
            "paused");
  clock.advance(3min);
  const json::Json paused = trialCall("POST", "/nopay/heartbeat", {{"phase", "beat"}, {"cause", "signin"}})["status"];
  EXPECT_EQ(paused.value("remaining_s", 0), 600) << "the time stands still while paused";
  const json::Json resumed = trialCall("POST", "/nopay/heartbeat", {{"phase", "pause_end"}, {"cause", "signin"}})["status"];
  EXPECT_EQ(resumed.value("state", ""), "active");
  EXPECT_EQ(resumed.value("remaining_s", 0), 600);
  // The pause of 3 min is counted apart, as 180 s, and takes nothing from the time left.
  EXPECT_EQ(resumed.value("pause_used_s", 0), 180);

  trialCall("POST", "/nopay/heartbeat", {{"phase", "pause_start"}, {"cause", "checkout"}});
  // No pause_end follows: the pause ends by itself after 10 min and the other 2 run on the trial,
  // so 600 - 120 = 480 s are left. The 3 min of the first pause do not shorten this one.
  clock.advance(12min);  // past the 10 min a pause may last
  const json::Json lapsed = status();
  EXPECT_EQ(lapsed.value("state", ""), "active");
  EXPECT_EQ(lapsed.value("remaining_s", 0), 480) << "the time runs again from the pause's limit";
}

TEST_F(NopayTrialTest, UserSwitchesCountDownToTheLimitAndChecksFailedOnesDoNot) {
  startTrial();
  // Rank 1 is the exit the failed check then leaves for rank 2.
  trialCall("POST", "/nopay/connect", pairBody("req-1", "e-ru-msk", 1));
  // A failed check moves the exit of the route being checked; the first connect's id then
  // confirms the new route.
  const json::Json moved = trialCall("POST", "/nopay/switch",
                                     {{"request_id", "sw-0"}, {"kind", "exit"}, {"reason", "check_failed"}, {"exit_rank", 2}});
  // Another exit needs a new tunnel, so the client is told to reconnect.
  EXPECT_TRUE(moved.value("reconnect_required", false));
  EXPECT_EQ(moved["changed"], (json::Json{{"from", "Frankfurt"}, {"to", "Amsterdam"}}));
  EXPECT_FALSE(moved.value("request_id", "").empty());
  const json::Json active = trialCall("POST", "/nopay/confirm", {{"request_id", "req-1"}, {"checks", json::Json::object()}});
  EXPECT_EQ(active["status"]["exit"].value("cid", ""), "x-nl-ams");
  // The carry-over names the tested places by the catalogue's ids, entry first.
  const json::Json& carried = active["status"]["carryover"];
  EXPECT_EQ(carried.value("mode", ""), "pair");
  ASSERT_EQ(carried["locations"].size(), 2u);
  EXPECT_EQ(carried["locations"][0].value("role", ""), "entry");
  EXPECT_EQ(carried["locations"][1], (json::Json{{"role", "exit"}, {"group_id", "nl"}, {"city_id", "ams"},
                                                 {"package_id", 201}, {"country", "NL"},
                                                 {"country_name", "Netherlands"}, {"city_name", "Amsterdam"}}));
  // The failed check's switch was free: both user switches are still there.
  EXPECT_EQ(active["status"].value("switches_left", 0), 2);

  // Sending local traffic directly keeps the tunnel as it is, so no reconnect is needed, yet it
  // costs one switch: 2 becomes 1.
  const json::Json direct = trialCall("POST", "/nopay/switch",
                                      {{"request_id", "sw-1"}, {"kind", "local_direct"}, {"reason", "user"}, {"local_direct", true}});
  EXPECT_FALSE(direct.value("reconnect_required", true));
  EXPECT_TRUE(direct.value("ru_direct", false));
  // Leaving the pair for a single place takes the second switch, 1 becomes 0.
  const json::Json single = trialCall("POST", "/nopay/switch",
                                      {{"request_id", "sw-2"}, {"kind", "route"}, {"reason", "user"}, {"pair", false}, {"cid", "c-de-fra"}});
  EXPECT_EQ(single.value("mode", ""), "single");
  // 0 is the expected value here, so the fallback is -1 to let a missing key fail.
  EXPECT_EQ(single["status"].value("switches_left", -1), 0);
  EXPECT_EQ(single["status"].value("mode", ""), "single");
  // The third user switch is refused, even though its target is a valid place.
  EXPECT_EQ(refusalOf(call("POST", "/nopay/switch", credentials,
                           {{"request_id", "sw-3"}, {"kind", "exit"}, {"reason", "user"}, {"cid", "c-nl-ams"}}),
                      409),
            "switch_limit");
}

TEST_F(NopayTrialTest, TheFaultSwitchesShapeWhatTheNextAnswersSay) {
  const json::Json offer = dataOf(send("GET", "/nopay/offer?platform=windows&build=512"));
  // The refusal is good for one call, so the start after it goes through.
  nopay().refuseStart(NopayRefusal{.status = 429, .code = "rate_limited", .retryAfterS = 7, .times = 1});
  const json::Json startBody = {{"attempt_id", "att-1"}, {"offer_id", offer.value("offer_id", "")}, {"platform", "windows"}};
  const http::Response limited = send("POST", "/nopay/start", startBody);
  EXPECT_EQ(refusalOf(limited, 429), "rate_limited");
  // The waiting time is given twice, in the body and in the Retry-After header, and both have to
  // agree.
  EXPECT_EQ(limited.data.value("retry_after_seconds", 0), 7);
  EXPECT_EQ(limited.headers.value("retry-after").value_or(""), "7");
  startTrial();

  // This refusal is tied to one place and carries a detail, which must reach the client unchanged.
  nopay().refuseConnect("c-de-fra", NopayRefusal{.status = 409, .code = "candidate_unavailable", .detail = "ssh_timeout", .times = 1});
  const http::Response down = call("POST", "/nopay/connect", credentials, connectBody("req-1", "c-de-fra"));
  EXPECT_EQ(refusalOf(down, 409), "candidate_unavailable");
  EXPECT_EQ(down.data.value("detail", ""), "ssh_timeout");
  trialCall("POST", "/nopay/connect", connectBody("req-2", "c-de-fra"));  // once only
  trialCall("POST", "/nopay/confirm", {{"request_id", "req-2"}, {"checks", json::Json::object()}});

  const auto later = clock.wallNow() + 40min;
  // The false comes back as lease_synced, so a client test can show a deadline the node has not
  // taken over yet.
  nopay().moveExpiry(trialId, later, false);
  const json::Json moved = status();
  EXPECT_EQ(moved.value("expires_at", ""), time::formatIso8601(later));
  EXPECT_FALSE(moved.value("lease_synced", true));

  // trialStatusJson writes has_active_service as a fixed false, so the true can only come from the
  // patch. A null patch takes it away again, as the last check shows.
  nopay().patchStatus({{"has_active_service", true}});
  EXPECT_TRUE(status().value("has_active_service", false));
  nopay().patchStatus(nullptr);
  // The reason passed here reaches the client as end_reason word for word.
  nopay().endTrial(trialId, "revoked");
  const json::Json revoked = status();
  EXPECT_EQ(revoked.value("end_reason", ""), "revoked");
  EXPECT_FALSE(revoked.value("has_active_service", true));
}

TEST_F(NopayTrialTest, TheOfferSpeaksToTheAccountAsItIs) {
  struct Case {
    const char* name;
    bool signedIn;
    json::Json services;  // null: the fixture's
    json::Json audience;
    bool eligible;
    const char* reason;
  };
  // The two services differ in access: a guest seat does not count as having a service, an owned
  // one does.
  const json::Json seat = json::Json::array({{{"id", "7"}, {"access", "guest"}, {"location", "Oslo"}}});
  const json::Json own = json::Json::array({{{"id", "8"}, {"access", "owner"}, {"location", "Oslo"}}});
  // The services are not put back between the rows, so the row that relies on the fixture's own
  // list has to come before those that replace it.
  const std::vector<Case> cases = {
      {"signed out", false, nullptr, "guest", true, ""},
      {"the fixture account", true, nullptr, nullptr, false, "has_service"},
      {"an own service", true, own, nullptr, false, "has_service"},
      {"a guest seat only", true, seat, "signed_in_no_service", true, ""},
      {"no service", true, json::Json::array(), "signed_in_no_service", true, ""},
  };
  for (const Case& c : cases) {
    if (!c.services.is_null()) {
      // The lock ends with this block, before the request whose answer depends on the same state.
      auto lock = lockState(server->serviceApi().state());
      server->serviceApi().state().services(lock) = c.services;
    }
    // The flag decides whether the requests are sent as the signed-in account or without one.
    bearer = c.signedIn;
    const json::Json offer = dataOf(send("GET", "/nopay/offer?platform=windows&build=700"));
    EXPECT_EQ(offer["audience"], c.audience) << c.name;
    // The fallback is the opposite of the expected value, so an offer without the key fails in
    // each row.
    EXPECT_EQ(offer.value("eligible", !c.eligible), c.eligible) << c.name;
    // An empty reason in the table stands for a JSON null in the offer.
    EXPECT_EQ(offer["reason"], *c.reason ? json::Json(c.reason) : json::Json(nullptr)) << c.name;
  }
}

TEST_F(NopayTrialTest, TheOfferAndTheStartFollowTheSettings) {
  NopaySettings s = NopaySettings::defaults();
  s.minBuild = 600;
  s.flow = "C";
  nopay().configure(s);
  // Build 512 is below the minimum of 600. The second query has a high enough build, so only the
  // platform can refuse it.
  const std::vector<std::pair<std::string, std::string>> refusedOffers = {
      {"platform=windows&build=512", "min_build"},
      {"platform=macos&build=700", "platform"},
  };
  for (const auto& [query, reason] : refusedOffers) {
    const json::Json refused = dataOf(send("GET", "/nopay/offer?" + query));
    EXPECT_FALSE(refused.value("eligible", true)) << query;
    EXPECT_EQ(refused.value("reason", ""), reason) << query;
    EXPECT_TRUE(refused["audience"].is_null()) << "the fixture account owns services";
  }
  // Signed out, the account's services no longer count and the offer speaks to a guest.
  bearer = false;
  const json::Json offer = dataOf(send("GET", "/nopay/offer?platform=windows&build=700"));
  EXPECT_TRUE(offer.value("eligible", false));
  EXPECT_EQ(offer.value("flow", ""), "C");
  EXPECT_EQ(offer.value("audience", ""), "guest");

  const json::Json body = {{"attempt_id", "att-1"}, {"offer_id", "offer-0"}, {"platform", "windows"}};
  // The backend has made no offer with this id.
  EXPECT_EQ(refusalOf(send("POST", "/nopay/start", body), 409), "offer_stale");
  s.eligible = false;
  s.reason = "used";
  nopay().configure(s);
  // An offer that refuses still carries an id, so the start below fails for the reason "used" and
  // not for a stale offer.
  const json::Json refusedOffer = dataOf(send("GET", "/nopay/offer?platform=windows&build=700"));
  json::Json fresh = body;
  fresh["offer_id"] = refusedOffer.value("offer_id", "");
  EXPECT_EQ(refusalOf(send("POST", "/nopay/start", fresh), 403), "used");

  s.eligible = true;
  nopay().configure(s);
  // The offer is asked for again after the settings change, so the start refers to a current one.
  fresh["offer_id"] = dataOf(send("GET", "/nopay/offer?platform=windows&build=700")).value("offer_id", "");
  const json::Json started = dataOf(send("POST", "/nopay/start", fresh));
  // The body names no flow, so the C comes from the settings.
  EXPECT_EQ(started.value("flow", ""), "C");
  EXPECT_EQ(started["status"].value("flow", ""), "C");
  // This trial was not opened through startTrial, so the credentials have to be set here before
  // trialCall can use them.
  credentials = std::to_string(started.value("trial_id", 0)) + ":" + started.value("trial_secret", "");
  // Stopping while still picking a place ends the trial as cancelled, without a connect.
  EXPECT_EQ(trialCall("POST", "/nopay/stop", {{"reason", "cancel_pick"}})["status"].value("end_reason", ""),
            "cancelled");
}

}  // namespace
}  // namespace korvel::testing::backend
