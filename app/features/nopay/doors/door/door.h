#pragma once

// Door: an emergency access point of the test-drive API, an HTTPS host that forwards the
// API under "/__api/api". Doors come in the start reply (with an optional key pin), from
// the door TXT record, from the built-in hosts and from the signed domain configuration.
// Only the base is used to reach a door; id and ip are carried and stored.
//
//   Door d = Door::fromJson(item);             // NopayFormatException without host or base
//   Door t = Door::fromHost("gate1.korvel-mirror.test");   // port 443, no pin
//   d.text() == "Door(7 gate1.korvel-mirror.test pinned)"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

struct Door {
  static constexpr std::string_view kApiPath = "/__api/api";

  std::int64_t id = 0;
  std::string host;
  std::string ip;
  std::int64_t port = 443;
  std::string base;
  // Base64 SHA-256 of the certificate's SubjectPublicKeyInfo, trimmed; none when blank.
  std::optional<std::string> spkiSha256;

  // Throws NopayFormatException when "host" or "base" is missing, empty or not a text.
  static Door fromJson(const json::Json& object);
  // Id 0, no ip, port 443, no pin, base "https://" + host + "/__api/api".
  static Door fromHost(std::string_view host);

  // All six keys in order; "spki_sha256" is null without a pin.
  json::Json toJson() const;
  std::string text() const;
  bool pinned() const { return spkiSha256.has_value(); }

  friend bool operator==(const Door&, const Door&) = default;
};

}  // namespace korvel::app

template <>
struct std::hash<korvel::app::Door> {
  std::size_t operator()(const korvel::app::Door& door) const noexcept;
};
