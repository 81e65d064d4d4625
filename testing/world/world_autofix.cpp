/*
 * Builds a scripted trouble-shooter session for a dead node and ties its fix to the world's own
 * node. The small helpers make the JSON that the polls return; brokenNodeSession puts those polls
 * in order and adds the replies to an apply, and failNodeUntilFixed stops the node and installs
 * the session on the backend. Control comes back through the callback of an applied fix, which
 * starts the node and then removes the script.
 */
#include "testing/world/world_autofix.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "lib/json/json.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/service_api/autofix_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/world/world.h"

namespace korvel::testing::world {

namespace {

json::Json step(const char* key, const char* state) { return json::Json{{"key", key}, {"state", state}}; }

// The step named russia is fixed as skipped, so callers pass four states for five steps.
json::Json steps(const char* node, const char* internet, const char* devices, const char* solution) {
  return json::Json::array({step("node", node), step("russia", "skipped"), step("internet", internet),
                            step("devices", devices), step("solution", solution)});
}

json::Json running(json::Json walked) { return json::Json{{"status", "running"}, {"steps", std::move(walked)}}; }

json::Json redeploy() {
  return json::Json{{"kind", "redeploy"},   {"reason", "node_broken"}, {"tested", json::Json::array({"node_down"})},
                    {"same_price", true},   {"disruptive", true},      {"recommended", true}};
}

json::Json frankfurt() {
  return json::Json{{"kind", "change_location"},
                    {"reason", "node_broken"},
                    {"tested", json::Json::array({"node_down"})},
                    {"same_price", true},
                    {"target",
                     {{"region", "frankfurt"},
                      {"city", "Frankfurt"},
                      {"country", "DE"},
                      {"city_names", json::Json::array({json::Json{{"lang", "en"}, {"name", "Frankfurt"}},
                                                      json::Json{{"lang", "de"}, {"name", "Frankfurt am Main"}}})}}},
                    {"disruptive", true},
                    {"recommended", false}};
}

}  // namespace

backend::AutofixScript brokenNodeSession(std::function<void()> bringBack) {
  backend::AutofixScript script;
  script.polls = {
      {.state = running(steps("running", "pending", "pending", "pending"))},
      {.state = running(steps("fail", "running", "pending", "pending"))},
      {.state = running(steps("fail", "ok", "running", "running"))},
  };
  // This poll needs keys beyond status and steps, so it is built apart and appended last.
  json::Json ready{{"status", "ready"}, {"steps", steps("fail", "ok", "ok", "ok")}, {"escalated", false}};
  ready["solution"] = redeploy();
  ready["alternatives"] = json::Json::array({frankfurt()});
  script.polls.push_back({.state = std::move(ready)});
  // Both applies below get their own copy of this callback. It may wrap an empty bringBack, and
  // calling an empty std::function would throw.
  auto callback = [bringBack = std::move(bringBack)](const std::string&) {
    if (bringBack) bringBack();
  };
  // Index 0 answers for the solution and index 1 for the Frankfurt alternative, so keep them in
  // step with the ready poll.
  script.applies[0] = {.next = "reconnect", .effect = {.callback = callback}};
  script.applies[1] = {.next = "reconnect",
                       .effect = {.locationGroup = "de", .locationCity = "fra", .callback = callback}};
  script.otherApply = {.refusal = "validation_error", .refusalStatus = 400};
  return script;
}

void failNodeUntilFixed(World& world, std::function<void()> back) {
  world.stopNode();
  backend::AutofixRoutes& autofix = world.backend().serviceApi().module<backend::AutofixRoutes>();
  World* w = &world;
  autofix.script(kWorldAutofixService, brokenNodeSession([w, &autofix, back = std::move(back)] {
                   // Starting comes first: a failure throws here, so the script is not cleared and
                   // back is not called.
                   if (runtime::Error failed = w->startNode()) throw std::runtime_error(failed.message());
                   autofix.clearScript(kWorldAutofixService);
                   if (back) back();
                 }));
}

}  // namespace korvel::testing::world
