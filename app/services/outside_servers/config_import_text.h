#pragma once

// What of a protocol's configuration can go to another client: the artefact whose text may
// be copied, and the proxy link that may be opened in an outside client app. Both read
// outside input and never throw.
//
//   std::optional<std::string> text = configImportText(artifact);   // trimmed UTF-8 text
//   std::optional<text::Url> link = configImportUri("vless://id@host:443?type=tcp#Home");

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/models/protocol_artifact.h"
#include "lib/text/url.h"

namespace korvel::app {

// The most bytes of an artefact that is copied as text, and the most UTF-16 units of a link.
inline constexpr std::size_t kMaxImportTextBytes = 65536;
inline constexpr std::size_t kMaxImportUriUnits = 65536;

// The artefact's text: only for the kinds that are text for another client ("client_url_txt",
// "client_key_txt", "peer1_conf", "client_conf", "client_ovpn", "openvpn_log",
// "return_txt"), whose verified bytes are at most kMaxImportTextBytes of strict UTF-8 and
// not blank; the text trimmed. None for anything else.
std::optional<std::string> configImportText(const ProtocolArtifact& artifact);

// The link as a URL: only for a text of at most kMaxImportUriUnits UTF-16 units without
// white space or control characters, that parses as a URL with "://" and whose scheme, in
// any case, is "ss", "vless", "vmess", "trojan", "hy2" or "hysteria2". None otherwise.
std::optional<text::Url> configImportUri(std::string_view link);

}  // namespace korvel::app
