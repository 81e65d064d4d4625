#pragma once

// What the notice tests share: a valid configuration and envelopes to vary, a history that
// keeps the rules of a live blocked-site history, and the owned operations the requests run
// on.

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "lib/crypto/base64.h"
#include "lib/crypto/bytes.h"
#include "lib/crypto/sha256.h"
#include "lib/json/json.h"
#include "lib/json/writer.h"
#include "native/draxo/notice/block_notice.h"
#include "native/draxo/notice/history_source.h"
#include "native/draxo/notice/notice_restarts.h"
#include "native/draxo/notice/notice_text.h"

namespace korvel::core::notice::testing {

inline const std::string kId = "0123456789abcdef0123456789abcdef";
inline const std::string kOtherId = "fedcba9876543210fedcba9876543210";
inline const std::string kOwner(64, 'a');
inline const std::string kAuth = std::string(32, 'b') + std::string(32, 'c');
inline const std::string kNonce = "00112233445566778899aabbccddeeff";
inline const std::string kPayloadText = R"({"device_id":"d1","routing_sha256":"r1"})";
inline const std::string kPayloadHash = crypto::sha256Hex(crypto::asBytes(kPayloadText));
inline const std::string kRenewedPayloadText = R"({"device_id":"d1","routing_sha256":"r1","renewed":true})";
inline const std::string kRenewedPayloadHash = crypto::sha256Hex(crypto::asBytes(kRenewedPayloadText));
inline const std::string kRouting = R"({"revision":1,"rules":[]})";

inline std::string compact(const json::Json& value) {
  return json::writeCompact(value, json::Utf8Policy::ReplaceInvalid).value();
}

inline json::Json configJson() {
  json::Json config = json::Json::object();
  config["schema_version"] = 1;
  config["owner_epoch"] = kOwner;
  config["auth_binding"] = kAuth;
  config["payload_sha256"] = kPayloadHash;
  config["command_nonce"] = kNonce;
  config["service_id"] = "42";
  config["title"] = "Site blocked";
  config["body"] = "This site is blocked by a rule of your service.\nAsk your admin.";
  config["action_title"] = "Details";
  config["enabled"] = true;
  config["permission"] = "authorized";
  return config;
}

inline std::string configText() { return compact(configJson()); }

inline std::string envelopeFor(std::string_view payload, std::string_view routing = kRouting) {
  json::Json envelope = json::Json::object();
  if (!routing.empty()) envelope["routing"] = std::string(routing);
  envelope["schema_version"] = 1;
  envelope["key_id"] = "k1";
  envelope["payload"] = crypto::base64Encode(crypto::asBytes(payload));
  envelope["signature"] = "c2ln";
  return compact(envelope);
}

inline json::Json requestJson(std::string_view method) {
  json::Json request = json::Json::object();
  request["draxo_request"] = std::string(method);
  request["owner_epoch"] = kOwner;
  request["command_nonce"] = kNonce;
  request["auth_binding"] = kAuth;
  return request;
}

inline std::string requestText(std::string_view method) { return compact(requestJson(method)); }

// A history kept by the rules of a live one: it takes one well-formed ticket, and its
// snapshot is supported only for that ticket and the payload hash it was started with.
class LiveHistory final : public HistorySource {
 public:
  explicit LiveHistory(std::string payloadHash = kPayloadHash) : _payloadHash(std::move(payloadHash)) {}

  bool SetBlockedHistoryTicket(std::string_view ticket) override {
    std::lock_guard lock(_mu);
    if (!refuseTicket && _ticket.empty() && isLowerHex(ticket, 32)) {
      _ticket = std::string(ticket);
      return true;
    }
    return false;
  }

  std::string BlockedHistorySnapshot(std::string_view ticket, std::string_view payloadHash) override {
    if (onSnapshot) onSnapshot();
    std::lock_guard lock(_mu);
    ++snapshots;
    lastTicket = std::string(ticket);
    lastPayload = std::string(payloadHash);
    if (!answer.empty()) return answer;
    json::Json snapshot = json::Json::object();
    snapshot["schema_version"] = 1;
    const bool live = alive && !_ticket.empty() && ticket == _ticket && payloadHash == _payloadHash;
    snapshot["supported"] = live;
    snapshot["profile_scope"] = live ? scope : "";
    snapshot["generation"] = live ? generation : "";
    snapshot["events"] = live ? events : json::Json::array();
    return compact(snapshot);
  }

  std::string ticket() {
    std::lock_guard lock(_mu);
    return _ticket;
  }

  // Settings of the test; change them only while no request runs.
  bool refuseTicket = false;
  bool alive = true;
  std::string scope = "scope-1";
  std::string generation = "gen-7";
  json::Json events = json::Json::parse(R"([{"host":"ads.example","at":"2026-01-01T00:00:00Z"}])");
  std::string answer;                 // a fixed snapshot text instead of the live one
  std::function<void()> onSnapshot;   // runs as the snapshot is asked, before it is answered

  int snapshots = 0;
  std::string lastTicket;
  std::string lastPayload;

 private:
  std::mutex _mu;
  const std::string _payloadHash;
  std::string _ticket;
};

// The owned operations that run: a request runs on `id` only while it is marked running.
class RunningOperations {
 public:
  void run(const std::string& id) {
    std::lock_guard lock(_mu);
    _running.insert(id);
  }
  void stop(const std::string& id) {
    std::lock_guard lock(_mu);
    _running.erase(id);
  }

  OwnedUse use() {
    return [this](std::string_view id, const std::function<void()>& action) {
      {
        std::lock_guard lock(_mu);
        if (!_running.contains(std::string(id))) return false;
      }
      action();
      return true;
    };
  }

 private:
  std::mutex _mu;
  std::set<std::string> _running;
};

}  // namespace korvel::core::notice::testing
