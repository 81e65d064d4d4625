// The trouble-shooter's checks on the test backend over real TLS: scripted sessions walked
// poll by poll, failing polls, applies answered per position and their effect on the
// account's services, the standard session, the session that never ends, the guards, and
// the entry options a test sets.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/backend/service_api/autofix_routes.h"
#include "testing/backend/service_api/entry_city_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/tests/backend_api_tls_test.h"

namespace korvel::testing::backend {
namespace {

namespace http = toolkit::http;

json::Json runningState(const char* nodeState) {
  return {{"status", "running"}, {"steps", json::Json::array({json::Json{{"key", "node"}, {"state", nodeState}}})}};
}

json::Json readyState() {
  return {{"status", "ready"},
          {"steps", json::Json::array({json::Json{{"key", "node"}, {"state", "ok"}},
                                       json::Json{{"key", "solution"}, {"state", "ok"}}})},
          {"solution", {{"kind", "protocol"}, {"reason", "protocol_blocked"}, {"protocol", "wireguard"}}},
          {"alternatives", json::Json::array({json::Json{{"kind", "change_location"}, {"reason", "location_blocked"}},
                                              json::Json{{"kind", "redeploy"}, {"reason", "node_broken"}}})}};
}

// A session that is ready at its first poll.
AutofixScript readyAtOnce() {
  AutofixScript script;
  script.polls = {{.state = readyState()}};
  return script;
}

class AutofixRoutesTest : public BackendApiTlsTest {
 protected:
  AutofixRoutes& autofix() { return server->serviceApi().module<AutofixRoutes>(); }
  json::Json kept(const std::string& fixId) { return autofix().fix(server->serviceApi().state(), fixId); }

  static std::string fixPath(const std::string& service, const std::string& fixId) {
    return "/services/" + service + "/autofix/" + fixId;
  }
  std::string start(const std::string& service, json::Json body = {{"source", "app"}}) {
    const json::Json data = dataOf(send("POST", "/services/" + service + "/autofix", body));
    EXPECT_EQ(data.value("status", ""), "running");
    return data.value("fix_id", "");
  }
  http::Response poll(const std::string& service, const std::string& fixId) {
    return send("GET", fixPath(service, fixId));
  }
  http::Response apply(const std::string& service, const std::string& fixId, json::Json choice) {
    return send("POST", fixPath(service, fixId) + "/apply", json::Json{{"choice", choice}, {"attempt_id", "att-apply"}});
  }
  // A fix started for the service and polled to its first answer (the script's ready state).
  std::string readyFix(const std::string& service) {
    const std::string id = start(service);
    EXPECT_EQ(dataOf(poll(service, id)).value("status", ""), "ready");
    return id;
  }
  json::Json activeService(const std::string& id) {
    for (const json::Json& s : dataOf(send("GET", "/services/active"))) {
      if (s.value("id", "") == id) return s;
    }
    ADD_FAILURE() << "no service " << id;
    return {};
  }
  json::Json configuration(const std::string& id, const std::string& protocol) {
    return dataOf(send("GET", "/services/" + id + "/configuration?protocol=" + protocol));
  }
};

TEST_F(AutofixRoutesTest, AScriptedSessionIsWalkedPollByPollAndItsLastStateRepeats) {
  AutofixScript script;
  script.polls = {{.state = runningState("running")},
                  {.status = 503, .code = "upstream_busy", .times = 2},
                  {.status = 502},
                  {.state = runningState("ok")},
                  {.state = readyState()}};
  autofix().script("1001", script);

  const std::string id = start("1001", {{"source", "app"}, {"attempt_id", "att-1"}});
  ASSERT_FALSE(id.empty());
  json::Json first = dataOf(poll("1001", id));
  EXPECT_EQ(first, (json::Json{{"fix_id", id}, {"service_id", "1001"}, {"status", "running"},
                               {"steps", runningState("running")["steps"]}}));
  for (int i = 0; i < 2; ++i) {
    http::Response busy = poll("1001", id);
    EXPECT_EQ(busy.statusCode, 503);
    EXPECT_EQ(busy.data.value("code", ""), "upstream_busy");
    EXPECT_EQ(busy.data.value("error_code", ""), "upstream_busy");
  }
  http::Response bare = poll("1001", id);
  EXPECT_EQ(bare.statusCode, 502);
  EXPECT_FALSE(bare.data.contains("code")) << "a failure without a code";
  EXPECT_EQ(dataOf(poll("1001", id))["steps"], runningState("ok")["steps"]);
  for (int i = 0; i < 2; ++i) {
    const json::Json ready = dataOf(poll("1001", id));
    EXPECT_EQ(ready.value("status", ""), "ready");
    EXPECT_EQ(ready["solution"], readyState()["solution"]);
    EXPECT_EQ(ready["alternatives"], readyState()["alternatives"]);
    EXPECT_FALSE(ready.contains("polls")) << "the backend's records stay its own";
  }
  EXPECT_EQ(kept(id)["polls"], 7);
  EXPECT_EQ(kept(id)["attempt_ids"], json::Json::array({"att-1"}));

  // A script holds for fixes started after it; clearing it brings the standard session back.
  ASSERT_EQ(apply("1001", id, 0).statusCode, 200);
  autofix().clearScript("1001");
  const std::string next = start("1001");
  EXPECT_EQ(dataOf(poll("1001", next))["steps"].size(), 5u);
}

// What an apply changes, as the next services and configuration answers show it.
TEST_F(AutofixRoutesTest, AnApplyChangesTheServiceBeforeItAnswers) {
  struct Case {
    const char* what;
    AutofixApplyEffect effect;
    const char* protocol;  // the configuration asked for afterwards
    json::Json expected;   // members of the service afterwards, in both answers
  };
  const std::vector<Case> cases{
      {"protocol", {.protocol = "wireguard"}, "wireguard", {{"protocol_id", "wireguard"}}},
      {"port", {.port = 8443}, "korvel-draxo", {{"node_port", 8443}}},
      {"location", {.locationGroup = "de", .locationCity = "ber"}, "korvel-draxo",
       {{"location", "Berlin, DE"}, {"group_id", "de"}, {"city_id", "ber"}, {"location_key", "berlin"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AutofixScript script;
    script.polls = {{.state = readyState()}};
    script.applies[0] = {.next = "local_protocol", .effect = c.effect};
    autofix().script("1001", script);
    const std::string versionBefore = activeService("1001").value("configuration_version", "");
    const std::string id = readyFix("1001");

    const json::Json answer = dataOf(apply("1001", id, 0));
    EXPECT_EQ(answer, (json::Json{{"status", "applied"}, {"kind", "protocol"}, {"next", "local_protocol"}}));
    const json::Json active = activeService("1001");
    const json::Json full = configuration("1001", c.protocol);
    for (const auto& [key, value] : c.expected.items()) {
      EXPECT_EQ(active[key], value) << key;
      EXPECT_EQ(full[key], value) << key;
    }
    EXPECT_NE(active.value("configuration_version", ""), versionBefore) << "the client fetches it again";
    EXPECT_EQ(full.value("configuration_version", ""), active.value("configuration_version", ""));
    EXPECT_EQ(kept(id)["applied"], json::Json::array({0}));
    EXPECT_EQ(dataOf(poll("1001", id)).value("status", ""), "applied") << "the session is not walked again";
  }
  EXPECT_EQ(activeService("1001")["protocols"][0].value("id", ""), "wireguard") << "the preferred one first";
}

TEST_F(AutofixRoutesTest, AnApplysCallbackRunsWithTheServiceIdAndMayReadTheBackend) {
  std::vector<std::string> called;
  std::atomic<bool> sawService{false};
  AutofixScript script;
  script.polls = {{.state = readyState()}};
  script.applies[2] = {.effect = {.callback = [&](const std::string& serviceId) {
                         called.push_back(serviceId);
                         // No lock is held: the callback may use the backend's controls.
                         sawService = !autofix().latestFixId(server->serviceApi().state(), serviceId).empty();
                       }}};
  autofix().script("1002", script);
  const std::string id = readyFix("1002");
  EXPECT_EQ(dataOf(apply("1002", id, 2)),
            (json::Json{{"status", "applied"}, {"kind", "redeploy"}, {"next", "reconnect"}}));
  EXPECT_EQ(called, std::vector<std::string>{"1002"});
  EXPECT_TRUE(sawService);
}

// While an apply works, its fix is applying for every other request: a poll does not walk the
// session back to its ready state, a second apply and a second start wait.
TEST_F(AutofixRoutesTest, WhileAnApplyWorksItsFixIsApplying) {
  std::vector<BackendAnswer> meanwhile;
  AutofixScript script = readyAtOnce();
  script.applies[0] = {.effect = {.callback = [&](const std::string& serviceId) {
                         ServiceApi& api = server->serviceApi();
                         const std::string fixId = autofix().latestFixId(api.state(), serviceId);
                         auto request = [&](const char* method, const std::string& route, std::string body) {
                           ReceivedRequest r{.method = method, .route = route, .body = std::move(body)};
                           r.headers = {{"Authorization", "Bearer fixture-access-token"}};
                           meanwhile.push_back(api.answer(r).value_or(BackendAnswer{}));
                         };
                         request("GET", fixPath(serviceId, fixId), "");
                         request("POST", fixPath(serviceId, fixId) + "/apply", R"({"choice": 1})");
                         request("POST", "/services/" + serviceId + "/autofix", R"({"source": "app"})");
                       }}};
  script.applies[1] = {.effect = {.callback = [](const std::string&) { throw std::runtime_error("node lost"); }}};
  autofix().script("1001", script);
  const std::string id = readyFix("1001");
  ASSERT_EQ(dataOf(apply("1001", id, 0)).value("status", ""), "applied");
  ASSERT_EQ(meanwhile.size(), 3u);
  EXPECT_EQ(meanwhile[0].body["data"].value("status", ""), "applying");
  EXPECT_EQ(meanwhile[1].body.value("code", ""), "autofix_not_ready");
  EXPECT_EQ(meanwhile[2].body.value("code", ""), "autofix_running");

  // A callback that fails refuses the apply and leaves the fix ready to choose again.
  const std::string next = readyFix("1001");
  http::Response failed = apply("1001", next, 1);
  EXPECT_EQ(failed.statusCode, 500);
  EXPECT_EQ(failed.data.value("code", ""), "apply_failed");
  EXPECT_EQ(dataOf(poll("1001", next)).value("status", ""), "ready");
  EXPECT_EQ(dataOf(apply("1001", next, 0)).value("next", ""), "reconnect");
}

TEST_F(AutofixRoutesTest, ApplyRefusalsLeaveTheFixAndTheServiceAsTheyWere) {
  AutofixScript script;
  script.polls = {{.state = runningState("running")}, {.state = readyState()}};
  script.applies[1] = {.refusal = "solution_expired", .refusalStatus = 410};
  script.applies[2] = {.effect = {.locationGroup = "xx", .port = 9000}};
  autofix().script("1001", script);
  const std::string id = start("1001");

  http::Response early = apply("1001", id, 0);
  EXPECT_EQ(early.statusCode, 409);
  EXPECT_EQ(early.data.value("code", ""), "autofix_not_ready") << "still running";
  ASSERT_EQ(dataOf(poll("1001", id)).value("status", ""), "running");
  ASSERT_EQ(dataOf(poll("1001", id)).value("status", ""), "ready");

  const json::Json before = activeService("1001");
  const struct {
    json::Json choice;
    int status;
    const char* code;
  } refusals[] = {
      {1, 410, "solution_expired"},
      {2, 404, "location_not_found"},  // the move is refused, so the port is not changed either
      {3, 400, "validation_error"},
      {-1, 400, "validation_error"},
      {"0", 400, "validation_error"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.choice.dump());
    http::Response refused = apply("1001", id, r.choice);
    EXPECT_EQ(refused.statusCode, r.status);
    EXPECT_EQ(refused.data.value("code", ""), r.code);
  }
  EXPECT_EQ(activeService("1001"), before);
  EXPECT_EQ(dataOf(poll("1001", id)).value("status", ""), "ready");
  EXPECT_EQ(kept(id)["applied"], json::Json::array());

  EXPECT_EQ(dataOf(apply("1001", id, 0)).value("next", ""), "reconnect") << "a position without an answer";
  http::Response twice = apply("1001", id, 0);
  EXPECT_EQ(twice.statusCode, 409);
  EXPECT_EQ(twice.data.value("code", ""), "autofix_not_ready");
  EXPECT_EQ(kept(id)["attempt_ids"].size(), 8u) << "every apply's attempt id is kept";
}

TEST_F(AutofixRoutesTest, TheStandardSessionRunsItsStepsThenOffersThreeSolutions) {
  const json::Json before = activeService("1003");
  const std::string id = start("1003");
  std::vector<std::string> nodeStates;
  for (int i = 0; i < 4; ++i) {
    const json::Json state = dataOf(poll("1003", id));
    ASSERT_EQ(state.value("status", ""), "running");
    ASSERT_EQ(state["steps"].size(), 5u);
    std::vector<std::string> keys;
    for (const json::Json& step : state["steps"]) keys.push_back(step.value("key", ""));
    EXPECT_EQ(keys, (std::vector<std::string>{"node", "russia", "internet", "devices", "solution"}));
    nodeStates.push_back(state["steps"][0].value("state", ""));
  }
  EXPECT_EQ(nodeStates, (std::vector<std::string>{"running", "ok", "ok", "ok"}));

  const json::Json ready = dataOf(poll("1003", id));
  ASSERT_EQ(ready.value("status", ""), "ready");
  EXPECT_EQ(ready["steps"][1]["cities"].size(), 2u);
  EXPECT_EQ(ready["steps"][1]["cities"][0], (json::Json{{"city", "Moscow"}, {"ok", true}}));
  EXPECT_EQ(ready["steps"][2].value("state", ""), "ok");
  const json::Json& main = ready["solution"];
  EXPECT_EQ(main.value("kind", ""), "protocol");
  EXPECT_EQ(main.value("reason", ""), "protocol_blocked");
  EXPECT_EQ(main.value("protocol", ""), "korvel-draxo");
  EXPECT_EQ(main["tested"], json::Json::array({"russia_open"}));
  ASSERT_EQ(ready["alternatives"].size(), 2u);
  const json::Json& move = ready["alternatives"][0];
  EXPECT_EQ(move.value("kind", ""), "change_location");
  EXPECT_EQ(move["target"].value("country", ""), "DE");
  EXPECT_EQ(move["target"]["city_names"],
            json::Json::parse(R"([{"lang": "en", "name": "Frankfurt"}, {"lang": "ru", "name": "Франкфурт"}])"));
  EXPECT_EQ(ready["alternatives"][1].value("kind", ""), "redeploy");

  EXPECT_EQ(dataOf(apply("1003", id, 0)),
            (json::Json{{"status", "applied"}, {"kind", "protocol"}, {"next", "reconnect"}}));
  EXPECT_EQ(activeService("1003"), before) << "only the change of location moves it";
}

TEST_F(AutofixRoutesTest, TheStandardChangeOfLocationMovesTheServiceToFrankfurt) {
  ASSERT_NE(activeService("1001").value("location", ""), "Frankfurt, DE");
  const std::string id = start("1001");
  for (int i = 0; i < 5; ++i) dataOf(poll("1001", id));
  EXPECT_EQ(dataOf(apply("1001", id, 1)).value("kind", ""), "change_location");
  const json::Json moved = activeService("1001");
  EXPECT_EQ(moved.value("location", ""), "Frankfurt, DE");
  EXPECT_EQ(moved.value("city_id", ""), "fra");
}

TEST_F(AutofixRoutesTest, ACheckOffersNoMoveToWhereTheServiceAlreadyIsAndAppliesStillAnswerAsScripted) {
  // The first check moves the service to Frankfurt; the same session's next check must not
  // offer Frankfurt again, and its redeploy (the session's position 2) is now position 1.
  const std::string first = start("1001");
  for (int i = 0; i < 5; ++i) dataOf(poll("1001", first));
  ASSERT_EQ(dataOf(apply("1001", first, 1)).value("kind", ""), "change_location");
  ASSERT_EQ(activeService("1001").value("location", ""), "Frankfurt, DE");

  const std::string second = start("1001");
  json::Json ready;
  for (int i = 0; i < 5; ++i) ready = dataOf(poll("1001", second));
  ASSERT_EQ(ready.value("status", ""), "ready");
  ASSERT_EQ(ready["alternatives"].size(), 1u) << ready.dump();
  EXPECT_EQ(ready["alternatives"][0].value("kind", ""), "redeploy");
  EXPECT_EQ(dataOf(apply("1001", second, 1)),
            (json::Json{{"status", "applied"}, {"kind", "redeploy"}, {"next", "reconnect"}}));
  EXPECT_EQ(activeService("1001").value("location", ""), "Frankfurt, DE") << "the redeploy does not move it";
  EXPECT_EQ(apply("1001", second, 2).statusCode, 409) << "the fix is settled";

  // A service that was always in Frankfurt (known by its location text only).
  const std::string frankfurt = start("1002");
  for (int i = 0; i < 5; ++i) ready = dataOf(poll("1002", frankfurt));
  ASSERT_EQ(ready["alternatives"].size(), 1u) << ready.dump();
  EXPECT_EQ(ready["alternatives"][0].value("kind", ""), "redeploy");
}

TEST_F(AutofixRoutesTest, ASessionThatNeverFinishesKeepsRunningAndHoldsOffASecondStart) {
  autofix().script("1001", AutofixScript::neverFinishing());
  const std::string id = start("1001");
  for (int i = 0; i < 20; ++i) ASSERT_EQ(dataOf(poll("1001", id)).value("status", ""), "running");
  http::Response again = send("POST", "/services/1001/autofix", json::Json{{"source", "app"}});
  EXPECT_EQ(again.statusCode, 409);
  EXPECT_EQ(again.data.value("code", ""), "autofix_running");
  EXPECT_EQ(again.data["data"], (json::Json{{"fix_id", id}, {"status", "running"}}));
  EXPECT_EQ(autofix().latestFixId(server->serviceApi().state(), "1001"), id);

  // A fix waiting for a choice holds nothing off: the user may check again.
  autofix().script("1003", readyAtOnce());
  const std::string other = readyFix("1003");
  EXPECT_NE(start("1003"), other);
}

TEST_F(AutofixRoutesTest, TheGuards) {
  autofix().script("1003", readyAtOnce());
  const std::string id = readyFix("1003");
  const std::string big(AutofixRoutes::kMaxDeviceReportBytes, 'x');
  struct Case {
    const char* what;
    const char* method;
    std::string path;
    json::Json body;
    int status;
    const char* code;
  };
  const std::vector<Case> cases{
      {"unknown service", "POST", "/services/svc-9999/autofix", {{"source", "app"}}, 404, "service_not_found"},
      {"unknown fix", "GET", fixPath("1003", "fix-1"), nullptr, 404, "autofix_not_found"},
      {"another service's fix", "GET", fixPath("1001", id), nullptr, 404, "autofix_not_found"},
      {"report too large", "POST", "/services/1001/autofix", {{"device", {{"platform", big}}}}, 413,
       "device_report_too_large"},
      {"report not an object", "POST", "/services/1001/autofix", {{"device", "windows"}}, 413,
       "device_report_too_large"},
      {"unknown outcome", "POST", fixPath("1003", id) + "/feedback", {{"outcome", "fine"}}, 400,
       "validation_error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    http::Response r = c.body.is_null() ? send(c.method, c.path) : send(c.method, c.path, c.body);
    EXPECT_EQ(r.statusCode, c.status) << r.body;
    EXPECT_EQ(r.data.value("code", ""), c.code);
  }

  bearer = false;
  EXPECT_EQ(poll("1003", id).statusCode, 401);
  bearer = true;

  autofix().limitNextStart(120);
  http::Response limited = send("POST", "/services/1001/autofix", json::Json{{"source", "app"}});
  EXPECT_EQ(limited.statusCode, 429);
  EXPECT_EQ(limited.data.value("code", ""), "autofix_too_often");
  EXPECT_EQ(limited.data["retry_after_sec"], 120);
  EXPECT_FALSE(start("1001").empty()) << "only the next start";

  autofix().setAvailableFor("1003", false);
  EXPECT_EQ(poll("1003", id).data.value("code", ""), "autofix_unavailable");
  autofix().setAvailableFor("1003", true);
  autofix().setAvailable(false);
  http::Response off = send("POST", "/services/1002/autofix", json::Json{{"source", "app"}});
  EXPECT_EQ(off.statusCode, 404);
  EXPECT_EQ(off.data.value("code", ""), "autofix_unavailable");
  autofix().setAvailable(true);

  for (const char* outcome : {"dead", "alive"}) {
    dataOf(send("POST", fixPath("1003", id) + "/feedback", json::Json{{"outcome", outcome}, {"attempt_id", "att-9"}}));
  }
  EXPECT_EQ(kept(id)["feedback"], json::Json::array({"dead", "alive"}));
  EXPECT_EQ(kept(id)["attempt_ids"], json::Json::array({"att-9", "att-9"}));
}

TEST_F(AutofixRoutesTest, TheEntryOptionsATestSetsOrRefuses) {
  EntryCityRoutes& entries = server->serviceApi().module<EntryCityRoutes>();
  const json::Json standard = dataOf(send("GET", "/services/1001/entry-options"));
  EXPECT_TRUE(standard.value("enabled", false));

  const json::Json options = json::Json::parse(R"({
    "enabled": true, "default_kind": "personal", "current_entry": {"state": "none"},
    "options": [{"kind": "personal", "available": true, "price": {"amount": "299", "currency": "rub"},
                 "order": {"pricing_id": "p-1", "group_id": "ru-entry"},
                 "promo": {"applied": true, "code": "SPRING", "price": {"amount": "199", "currency": "rub"}},
                 "term": 1, "period": "month",
                 "regions": [{"region": "msk", "name_ru": "Москва", "name_en": "Moscow"}]}]})");
  entries.setEntryOptions("1001", options);
  EXPECT_EQ(dataOf(send("GET", "/services/1001/entry-options")), options);
  EXPECT_EQ(dataOf(send("GET", "/services/1002/entry-options")), standard) << "for that service only";

  entries.refuseEntryOptions("1001", 422, "exit_not_eligible");
  http::Response refused = send("GET", "/services/1001/entry-options");
  EXPECT_EQ(refused.statusCode, 422);
  EXPECT_EQ(refused.data.value("code", ""), "exit_not_eligible");

  entries.setEntryOptions("1002", std::nullopt);
  EXPECT_EQ(dataOf(send("GET", "/services/1002/entry-options")), standard);
}

}  // namespace
}  // namespace korvel::testing::backend
