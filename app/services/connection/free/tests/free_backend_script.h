#pragma once

// The free-VPN side of a scripted backend for tests on the fake HTTP adapter: the saved
// free configuration, the capabilities, the session status and fresh leases signed with the
// build's test Draxo key, the locations, saving and deleting the configuration, with
// replies a test queues per "METHOD action" (the query left out).
//
//   FreeBackendScript backend;  backend.clock = &clock;
//   fake->setHandler([&](const http::FakeRequest& r) { return backend.answer(r); });
//   backend.scripted["GET config"] = {FreeBackendScript::refusal(409, "free_unavailable")};

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/services/protocols/draxo_trust_roots.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/signature_contexts.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/time/clock.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app::testing {

inline constexpr const char* kSessionA = "0f8fad5b-d9cb-469f-a165-70867728950e";
inline constexpr const char* kSessionB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

inline json::Json js(const std::string& text) { return json::parse(text).value(); }

// The backend's side: the saved configuration, the capabilities, the session status and the
// leases, signed with the build's test key.
class FreeBackendScript {
 public:
  json::Json config =
      js(R"({"city_ids":[21],"domestic_country_code":"DE","split_rules":[],"config_revision":"rev-1"})");
  json::Json capabilities = js(R"({"available":true,"limits":{"max_clients":1,"rate_mbps":10},
      "domestic_profiles":[{"country_code":"DE","rules_version":"de-1","domains":["bund.de"]}]})");
  json::Json status = js(R"({"session":null})");
  // The free locations ("locations" of the locations reply).
  json::Json locations = json::Json::array();
  // The number of the last saved revision ("rev-" + it).
  int revision = 1;
  // Replies to hand out instead of a lease, per "METHOD action", in order.
  std::map<std::string, std::vector<toolkit::http::FakeReply>> scripted;
  std::string nextSession = kSessionA;
  std::optional<std::vector<std::int64_t>> allocateCities;
  std::int64_t rateKbps = 10000;
  time::Duration leaseLifetime = std::chrono::hours(1);
  const time::Clock* clock = nullptr;

  toolkit::http::FakeReply answer(const toolkit::http::FakeRequest& request) {
    const std::string prefix = "https://api.korvelvpn.test/api/free-vpn/";
    const std::string target = request.url.substr(prefix.size());
    const std::string action = target.substr(0, target.find('?'));
    const std::string key = request.method + " " + action;
    if (auto it = scripted.find(key); it != scripted.end() && !it->second.empty()) {
      toolkit::http::FakeReply reply = std::move(it->second.front());
      it->second.erase(it->second.begin());
      return reply;
    }
    if (key == "GET config") return success(config);
    if (key == "GET capabilities") return success(capabilities);
    if (key == "GET status") return success(status);
    if (key == "DELETE session") return success(json::Json::object());
    if (key == "GET locations") return success(json::Json{{"locations", locations}});
    if (key == "DELETE config") {
      config = json::Json::object();
      return success(json::Json::object());
    }
    if (key == "PUT config") return save(target, json::parse(request.body).value());
    const json::Json body = json::parse(request.body).value();
    if (key == "POST session") return lease(nextSession, body["city_ids"], body);
    if (key == "POST refresh") return lease(body["session_id"].get<std::string>(), json::Json::array({21}), body);
    return toolkit::http::FakeReply::json(404, json::Json{{"status", "error"}, {"error_code", "free_invalid_action"}});
  }

  // Saves the configuration as the backend does: a base revision other than the saved one
  // is refused with 409 "free_config_changed"; the reply carries the new revision and the
  // domestic profile of the country from the capabilities.
  toolkit::http::FakeReply save(const std::string& target, const json::Json& body) {
    const std::string marker = "base_revision=";
    if (const std::size_t at = target.find(marker); at != std::string::npos) {
      const std::string base = target.substr(at + marker.size());
      if (base != config.value("config_revision", "")) return refusal(409, "free_config_changed");
    }
    const std::string country = body.value("domestic_country_code", "");
    config = json::Json{{"city_ids", body["city_ids"]},
                        {"domestic_country_code", country},
                        {"split_rules", body.value("split_rules", json::Json::array())},
                        {"config_revision", "rev-" + std::to_string(++revision)}};
    json::Json reply = config;
    for (const json::Json& profile : capabilities.value("domestic_profiles", json::Json::array())) {
      if (profile.value("country_code", "") == country) {
        reply["domestic_profile"] = {{"country_code", country},
                                     {"rules_version", profile["rules_version"]},
                                     {"domains", profile["domains"]}};
      }
    }
    return success(std::move(reply));
  }

  static toolkit::http::FakeReply success(json::Json data) {
    return toolkit::http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", std::move(data)}});
  }
  static toolkit::http::FakeReply refusal(int status, const std::string& code) {
    return toolkit::http::FakeReply::json(status,
                                          json::Json{{"status", "error"}, {"error_code", code}, {"message", code}});
  }

  json::Json envelope(const json::Json& payload) const {
    static const crypto::Ed25519KeyPair key =
        crypto::Ed25519KeyPair::fromSeed(crypto::asBytes("korvel-draxo-profile-test-seed01"));
    const std::string text = json::writeCompact(payload, json::Utf8Policy::RefuseInvalid).value();
    const std::string signedText = std::string(crypto::kDraxoProfileContext) + text;
    return json::Json{{"schema_version", 1},
                      {"key_id", "draxo-test-1"},
                      {"payload", crypto::base64Encode(crypto::asBytes(text))},
                      {"signature", crypto::base64Encode(key.sign(crypto::asBytes(signedText)))}};
  }

  // A lease bound to the device key the request names, as the backend binds it.
  toolkit::http::FakeReply lease(const std::string& id, json::Json cities,
                                 const json::Json& request = json::Json::object()) {
    if (allocateCities) {
      cities = json::Json::array();
      for (auto c : *allocateCities) cities.push_back(c);
    }
    const time::WallTime now = clock->wallNow();
    const json::Json payload{{"protocol", "korvel-draxo"},
                             {"profile_schema_version", 1},
                             {"wire_major", 1},
                             {"subsystem", "korvel-draxo"},
                             {"profile_type", "free"},
                             {"free_session_id", id},
                             {"credential", {{"key_id", request.value("key_id", "")}, {"public_key", request.value("public_key", "")}}},
                             {"issued_at", time::formatIso8601(now)},
                             {"expires_at", time::formatIso8601(now + leaseLifetime)},
                             {"free_policy",
                              {{"mandatory", true},
                               {"rate_kbps", rateKbps},
                               {"max_locations", 2},
                               {"selected_city_ids", cities},
                               {"default_exit_city_id", cities.back()},
                               {"rules_version", "de-1"},
                               {"country_code", "DE"},
                               {"domains", json::Json::array({"bund.de"})}}}};
    return success(
        json::Json{{"session", {{"session_id", id}, {"city_ids", cities}, {"config", {{"config_revision", "rev-9"}}}}},
                   {"profile", envelope(payload)}});
  }
};

}  // namespace korvel::app::testing
