#pragma once

// Connect links of outside servers as a provider hands them out: the server's address, its
// one-time token and the SHA-256 of the server's configuration text, base64url-encoded
// without padding behind the site's "/connect" path or the app's own schemes.
//
//   json::Json members = testing::serverMembers("203.0.113.7", "[Interface]\n...");
//   std::string payload = testing::payloadOf(members);
//   std::string link = testing::siteLink(payload);        // https://korvelvpn.test/connect#...
//   members["sha256"] = testing::sha256Of("another configuration");   // a tampered link

#include <string>

#include "app/services/outside_servers/external_server_links.h"
#include "app/services/site/site_host_settings.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "lib/json/json.h"

namespace korvel::app::testing {

// 43 base64url characters.
inline const std::string kServerToken = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789-_AbCdE";

inline std::string sha256Of(const std::string& configuration) { return crypto::sha256Hex(crypto::toBytes(configuration)); }

// The six members of a provider's link for a server whose configuration is `configuration`.
inline json::Json serverMembers(const std::string& host, const std::string& configuration,
                                const std::string& token = kServerToken) {
  return json::Json{{"version", ExternalServerLinks::kVersion},
                    {"provider", ExternalServerLinks::kProvider},
                    {"host", host},
                    {"port", ExternalServerLinks::kPort},
                    {"token", token},
                    {"sha256", sha256Of(configuration)}};
}

// Any text as a payload: base64url without "=".
inline std::string payloadOfText(const std::string& text) {
  return crypto::base64Encode(crypto::toBytes(text), crypto::Base64Alphabet::Url, crypto::Base64Padding::Without);
}
inline std::string payloadOf(const json::Json& members) { return payloadOfText(members.dump()); }

inline std::string siteLink(const std::string& payload) {
  return "https://" + SiteHostSettings{}.primaryDomain + "/connect#" + payload;
}

}  // namespace korvel::app::testing
