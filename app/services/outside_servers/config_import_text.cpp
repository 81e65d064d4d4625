#include "app/services/outside_servers/config_import_text.h"

#include <algorithm>
#include <array>

#include "lib/text/trim.h"
#include "lib/text/utf16.h"
#include "lib/text/utf8.h"
#include "platform/plugins/url_launcher/url_launcher.h"

namespace korvel::app {

namespace {

constexpr std::array<std::string_view, 7> kTextKinds = {"client_url_txt", "client_key_txt", "peer1_conf", "client_conf",
                                                        "client_ovpn",    "openvpn_log",    "return_txt"};

bool isTextKind(std::string_view kind) {
  return std::find(kTextKinds.begin(), kTextKinds.end(), kind) != kTextKinds.end();
}

// No white space (Unicode's) and no control character (0 to 31, 127) anywhere.
bool isOneWord(std::string_view link) {
  bool clean = true;
  text::forEachCodePoint(link, [&clean](char32_t c) {
    if (c < 0x20 || c == 0x7f || text::isUnicodeSpace(c)) clean = false;
  });
  return clean;
}

}  // namespace

std::optional<std::string> configImportText(const ProtocolArtifact& artifact) {
  if (!isTextKind(artifact.kind())) return std::nullopt;
  const std::optional<crypto::Bytes> bytes = artifact.verifiedBytes();
  if (!bytes || bytes->size() > kMaxImportTextBytes) return std::nullopt;
  const std::string_view decoded(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!text::isValidUtf8(decoded)) return std::nullopt;
  const std::string_view trimmed = text::trimUnicodeSpace(decoded);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<text::Url> configImportUri(std::string_view link) {
  // A link that is not UTF-8 is no text at all.
  if (!text::isValidUtf8(link) || text::utf16Length(link) > kMaxImportUriUnits) return std::nullopt;
  if (!isOneWord(link)) return std::nullopt;
  std::optional<text::Url> url = text::Url::parse(link);
  if (!url) return std::nullopt;
  // The schemes the system's link launcher hands to an outside client: one list for both.
  if (!plugins::isClientImportUrl(std::string(link))) return std::nullopt;
  return url;
}

}  // namespace korvel::app
