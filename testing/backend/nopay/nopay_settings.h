#pragma once

// NopaySettings: what the test backend's free test drive grants: the offer's terms, the
// trial's times, the candidates of the pick (each a Draxo node), the doors a start answer
// hands out and the pick budgets. Every host and port is a value here; the defaults put
// every candidate on one node, the test node 198.51.100.10:22 of the free nodes fixture (a
// world sets its own with setNode; the tunnel core takes no loopback node).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "testing/backend/core/draxo_node.h"

namespace korvel::testing::backend {

// One node of a route as the start answer names it: a single candidate, an entry of a pair
// or an exit behind an entry.
struct NopayNode {
  std::string cid;
  std::string label;
  std::string country;
  std::string countryName;
  std::string cityName;
  std::string region;
  std::optional<bool> ruOpen;
  // The catalogue's ids of the node's place, which the status's carry-over names.
  std::string groupId;
  std::string cityId;
  std::optional<std::int64_t> packageId;
  // Where the SSH banner probe and the tunnel reach the node.
  DraxoNodeEndpoint endpoint;
};

struct NopayExit {
  int rank = 1;
  NopayNode node;  // its cid is the exit's "xid"
  std::optional<int> pingMs;
};

struct NopayEntry {
  NopayNode node;
  std::vector<NopayExit> exits;
};

// A door as the start answer carries it ("spki_sha256" empty: no pin).
struct NopayDoorEntry {
  std::int64_t id = 0;
  std::string host;
  std::string ip;
  int port = 443;
  std::string base;  // "https://<host>/__api/api"
  std::string spkiSha256;
};

struct NopaySettings {
  // The offer.
  bool eligible = true;
  std::string reason;  // wire word when not eligible ("used", "busy", ...); empty: none
  std::string flow = "A";
  std::string arm = "t1";
  int minutes = 15;
  std::int64_t offerTtlS = 86400;
  int minBuild = 0;  // a lower "build" query gets the refusal "min_build"
  std::string doorsScope = "nopay";
  // {"route", "currency", "one", "pair", "trial_days", "trial_available", "pair_available",
  // "store_products"}; null: no hint.
  json::Json priceHint = json::Json{{"route", "gateway"},   {"currency", "USD"},    {"one", "4.99"},
                                    {"pair", "7.99"},       {"trial_days", 7},      {"trial_available", false},
                                    {"pair_available", true}, {"store_products", nullptr}};

  // The trial.
  std::chrono::seconds startWindow = std::chrono::minutes(10);  // start_expires_at after the start
  std::chrono::seconds leaseS = std::chrono::seconds(90);       // a connect's lease
  std::chrono::seconds pauseLimit = std::chrono::minutes(10);   // longest pause before it lapses
  std::chrono::seconds bonus = std::chrono::minutes(5);         // one extension; zero: none offered
  std::chrono::seconds capS = std::chrono::minutes(30);
  int switches = 2;
  bool switchesUnlimited = false;
  std::vector<int> warnAtS = {120, 60};
  bool ipv6Available = false;
  // The home country the start answer names and its check URL.
  std::string countryCode = "RU";
  std::string countryName = "Russia";
  std::string checkUrl;
  // Extra node ports a connect may ask for with "X-Korvel-Draxo-Port" ("auto": the first).
  std::vector<int> draxoPorts;

  // The pick.
  std::vector<NopayNode> singles;
  std::vector<NopayEntry> entries;
  bool pairAvailable = true;
  bool prepare = false;
  std::string pairReasonHint;
  // The start answer's "pick" object; null: the client's defaults.
  json::Json pick = json::Json{{"budget_s", 45}, {"single_budget_s", 15}, {"pair_budget_s", 25}};

  // The doors every start answer carries.
  std::vector<NopayDoorEntry> doors;

  // Two singles (DE, NL) and one entry (RU) with those two as its exits, all on the test
  // node, or on `node`.
  static NopaySettings defaults();
  static NopaySettings defaults(const DraxoNodeEndpoint& node);
};

}  // namespace korvel::testing::backend
