#pragma once

// ExternalServerLinks: connect links of outside servers, and the one link that waits to be
// shown. A connect link is "https://<site>/connect#<payload>" (the site alone or with "www."),
// "korvelvpn://connect#<payload>" or "korvelconnect://connect#<payload>"; the payload is
// base64url text (trailing "=" may be left out) of a JSON object with exactly six members:
//
//   {"version": 1, "provider": "justhost", "host": "203.0.113.7", "port": 9444,
//    "token": <43 base64url characters>, "sha256": <64 lower-case hex digits>}
//
// The payload is handed on as the link carries it, never re-encoded: the backend that
// claims the server reads the same text the import page showed. The latest accepted payload
// is kept in secure storage under "external_server_pending_v1" and announced on
// `pendingPayload` until the shell has shown it (it then clears it) or it has been claimed.
//
//   std::optional<std::string> payload = ExternalServerLinks::payloadFromText(link);
//   bool taken = co_await ExternalServerLinks::instance().consider(link);
//   std::optional<std::string> shown = co_await ExternalServerLinks::instance().pending();
//   co_await ExternalServerLinks::instance().clear();
//
// Nothing here ever claims a server: a payload only opens the import page, where the user
// confirms the address before anything is sent.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

// The members of an accepted payload that the app reads.
struct ExternalServerPayload {
  std::string host;
  std::string token;
  std::string sha256;
  bool operator==(const ExternalServerPayload&) const = default;
};

class ExternalServerLinks {
 public:
  static constexpr const char* kStorageKey = "external_server_pending_v1";
  // The longest link text (UTF-16 units, before trimming) and payload (characters).
  static constexpr std::size_t kMaxLinkUnits = 1800;
  static constexpr std::size_t kMaxPayloadChars = 1024;
  static constexpr const char* kProvider = "justhost";
  static constexpr int kVersion = 1;
  static constexpr int kPort = 9444;

  static ExternalServerLinks& instance();

  // The store the payload lives in across restarts; without one it lives in memory only.
  void configure(std::shared_ptr<plugins::SecureStorage> storage) { _storage = std::move(storage); }
  // Forgets the announced payload and the store (a new world in tests).
  void reset();

  // The payload of a connect link (its fragment, as written), or none for any other text.
  static std::optional<std::string> payloadFromText(std::optional<std::string_view> text);
  // The members of a payload that passes every check, or none.
  static std::optional<ExternalServerPayload> readPayload(std::string_view payload);
  // The server's address a payload names; none when it is no valid payload.
  static std::optional<std::string> host(std::string_view payload);

  // False when the text is no connect link. Otherwise stores its payload, waits for the
  // store, then announces it and answers true; a store that fails leaves the payload pending
  // in memory for this run (logged).
  toolkit::async::Future<bool> consider(std::string text);
  // The payload waiting to be shown: the one announced in this run, else the stored one
  // when it is still a valid payload; none otherwise (also when the store fails).
  toolkit::async::Future<std::optional<std::string>> pending();
  // Empties the notifier and deletes the stored payload; a failing delete is logged.
  toolkit::async::Future<void> clear();

  toolkit::async::ValueNotifier<std::optional<std::string>> pendingPayload;

 private:
  ExternalServerLinks() = default;

  std::shared_ptr<plugins::SecureStorage> _storage;
};

}  // namespace korvel::app
