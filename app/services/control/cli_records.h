#pragma once

// The records the control commands answer with, and their JSON forms (keys in the order
// clients see them). Optional texts are left out when absent or empty, except in a device
// record, which writes every key and absent values as null.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/account_session.h"
#include "lib/json/json.h"

namespace korvel::app {

struct CliStatus {
  // "connecting", "connected", "failed" or "disconnected".
  std::string state = "disconnected";
  std::optional<std::string> service;
  std::optional<std::string> serviceName;
  std::optional<std::string> protocol;
  std::optional<std::string> endpoint;
  std::optional<std::string> location;
  std::optional<std::string> lastError;
  // While no tunnel runs: the protocol a connect that names none will use.
  std::optional<std::string> nextProtocol;
  bool signedIn = false;
  std::optional<std::string> email;

  json::Json toJson() const;
  friend bool operator==(const CliStatus&, const CliStatus&) = default;
};

struct CliAccount {
  bool signedIn = false;
  std::optional<std::string> email;
  std::string store;

  json::Json toJson() const;
};

struct CliService {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> location;
  std::optional<std::string> host;
  std::optional<std::string> expires;
  std::vector<std::string> protocols;
  bool current = false;

  json::Json toJson() const;
};

struct CliProtocolEntry {
  std::string name;
  std::string title;
  bool available = false;
  std::optional<std::string> reason;
  std::optional<std::string> engine;

  json::Json toJson() const;
};

// A signed-in device of the account as the control channel lists it: the session, with its
// times in ISO 8601 UTC (empty when missing).
struct CliDevice {
  AccountSession session;

  json::Json toJson() const;
};

template <class Record>
json::Json cliRecordsToJson(const std::vector<Record>& records) {
  json::Json out = json::Json::array();
  for (const Record& record : records) out.push_back(record.toJson());
  return out;
}

}  // namespace korvel::app
