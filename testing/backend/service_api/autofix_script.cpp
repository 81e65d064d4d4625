/*
 * Builds the scripted sessions a fix walks through and looks up what a given poll or apply
 * answers. Small helpers make the JSON of single steps, and the two factories combine them into
 * whole states. pollAt then turns a poll's number into an entry, and applyFor turns a chosen
 * position into its answer. Both return a pointer or reference into the script, so the script must
 * outlive the result and its lists must stay unchanged meanwhile.
 */
#include "testing/backend/service_api/autofix_script.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace korvel::testing::backend {

namespace {

json::Json step(const char* key, const char* state) { return json::Json{{"key", key}, {"state", state}}; }

// `nameKey` is the member that carries each probe's name, so one builder serves cities, protocols
// and sites: probes("city", {{"Moscow", true}}) gives [{"city": "Moscow", "ok": true}]. Starting
// from an explicit array makes an empty result list [] instead of null.
json::Json probes(const char* nameKey, std::initializer_list<std::pair<const char*, bool>> results) {
  json::Json list = json::Json::array();
  for (const auto& [name, ok] : results) list.push_back(json::Json{{nameKey, name}, {"ok", ok}});
  return list;
}

// The probe results are the same for every `state`; the failed "wireguard" probe is what the later
// "warn" and the solution's "protocol_blocked" agree with.
json::Json russiaStep(const char* state) {
  json::Json russia = step("russia", state);
  russia["cities"] = probes("city", {{"Moscow", true}, {"Saint Petersburg", true}});
  russia["protocols"] = probes("protocol", {{"wireguard", false}, {"korvel-draxo", true}});
  return russia;
}

json::Json internetStep(const char* state) {
  json::Json internet = step("internet", state);
  internet["sites"] = probes("site", {{"example.com", true}, {"example.org", true}});
  return internet;
}

json::Json running(std::vector<json::Json> steps) {
  return json::Json{{"status", "running"}, {"steps", json::Json(std::move(steps))}};
}

}  // namespace

// With entries of `times` 1, 2 and 1, poll 0 gets the first, polls 1 and 2 the second, and poll 3
// and later the third. After each addition `first` is the index of the first poll beyond the
// entry.
const AutofixPoll* AutofixScript::pollAt(long long index) const {
  if (polls.empty()) return nullptr;
  long long first = 0;
  for (const AutofixPoll& entry : polls) {
    // An entry with `times` of zero or less still answers one poll, so no entry is skipped.
    first += std::max(entry.times, 1);
    if (index < first) return &entry;
  }
  return &polls.back();
}

const AutofixApplyAnswer& AutofixScript::applyFor(int position) const {
  auto it = applies.find(position);
  return it == applies.end() ? otherApply : it->second;
}

// Each state lists all five steps again, because a poll answers the whole state and not the change
// since the last one.
AutofixScript AutofixScript::standard() {
  AutofixScript script;
  script.polls = {
      {.state = running({step("node", "running"), step("russia", "pending"), step("internet", "pending"),
                         step("devices", "pending"), step("solution", "pending")})},
      {.state = running({step("node", "ok"), russiaStep("running"), step("internet", "pending"),
                         step("devices", "pending"), step("solution", "pending")})},
      {.state = running({step("node", "ok"), russiaStep("warn"), internetStep("running"), step("devices", "pending"),
                         step("solution", "pending")})},
      {.state = running({step("node", "ok"), russiaStep("warn"), internetStep("ok"), step("devices", "running"),
                         step("solution", "running")})},
  };
  // Being the last entry, this state answers the fifth poll and each one after it.
  json::Json ready{{"status", "ready"},
                   {"steps", json::Json::array({step("node", "ok"), russiaStep("warn"), internetStep("ok"), step("devices", "ok"),
                                                step("solution", "ok")})},
                   {"escalated", false}};
  ready["solution"] = {{"kind", "protocol"},        {"reason", "protocol_blocked"}, {"tested", json::Json::array({"russia_open"})},
                       {"same_price", true},        {"protocol", "korvel-draxo"},   {"disruptive", false},
                       {"recommended", true}};
  // The order is part of the contract: the first alternative is position 1, the key used in
  // `applies` below, so reordering the list means changing that key too.
  ready["alternatives"] = json::Json::array(
      {json::Json{{"kind", "change_location"},
                  {"reason", "location_blocked"},
                  {"tested", json::Json::array({"russia_open", "internet_ok"})},
                  {"same_price", true},
                  {"target",
                   {{"region", "frankfurt"},
                    {"city", "Frankfurt"},
                    {"country", "DE"},
                    {"rtt_ms", 41},
                    {"city_names", json::Json::array({json::Json{{"lang", "en"}, {"name", "Frankfurt"}},
                                                    json::Json{{"lang", "ru"}, {"name", "Франкфурт"}}})}}},
                  {"disruptive", true},
                  {"recommended", false}},
       json::Json{{"kind", "redeploy"},
                  {"reason", "node_broken"},
                  {"tested", json::Json::array()},
                  {"same_price", true},
                  {"disruptive", true},
                  {"recommended", false}}});
  script.polls.push_back({.state = std::move(ready)});
  // Positions 0 and 2 have no entry and fall to the default `otherApply`, which answers
  // "reconnect" and leaves the service as it is.
  script.applies[1] = {.effect = {.locationGroup = "de", .locationCity = "fra"}};
  return script;
}

// One entry is enough, as pollAt repeats the last entry for any later poll.
AutofixScript AutofixScript::neverFinishing() {
  AutofixScript script;
  script.polls = {{.state = running({step("node", "running"), step("russia", "pending"), step("internet", "pending"),
                                     step("devices", "pending"), step("solution", "pending")})}};
  return script;
}

}  // namespace korvel::testing::backend
