#include "app/models/protocol_artifact.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "app/models/artifact_kind_names.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "lib/text/utf8.h"

namespace korvel::app {
namespace {

// The first of the keys that is present and not null, as text.
std::optional<std::string> firstText(const json::Json& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto it = object.find(key);
    if (it != object.end() && !it->is_null()) return json::valueText(*it);
  }
  return std::nullopt;
}

std::string trimmed(std::string_view text) { return std::string(text::trimUnicodeSpace(text)); }

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), value) != options.end();
}

bool endsWithAny(std::string_view value, std::initializer_list<std::string_view> endings) {
  return std::any_of(endings.begin(), endings.end(), [&](std::string_view e) { return value.ends_with(e); });
}

// One side of a media type: a letter or digit, then letters, digits and !#$&^_.+-.
bool isMediaTypePart(std::string_view part) {
  const auto lowerAlnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (part.empty() || !lowerAlnum(part.front())) return false;
  return std::all_of(part.begin() + 1, part.end(), [&](char c) {
    return lowerAlnum(c) || std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
  });
}

bool isTextMediaType(std::string_view type) {
  return type.starts_with("text/") || isOneOf(type, {"application/json", "application/yaml", "application/xml"}) ||
         type.ends_with("+json") || type.ends_with("+xml");
}

std::uint32_t bigEndian32(const crypto::Bytes& bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// The signature, an IHDR chunk of length 13 first, and dimensions of at most 4096 on a side
// and 16000000 pixels in all.
bool hasValidPngHeader(const crypto::Bytes& bytes) {
  static constexpr std::array<std::uint8_t, 16> kStart{137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (bytes.size() < 33 || !std::equal(kStart.begin(), kStart.end(), bytes.begin())) return false;
  const std::uint64_t width = bigEndian32(bytes, 16);
  const std::uint64_t height = bigEndian32(bytes, 20);
  return width >= 1 && width <= 4096 && height >= 1 && height <= 4096 && width * height <= 16000000;
}

// The digests differ somewhere; every position is looked at.
bool sameDigest(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

struct LegacyFile {
  std::string fileName;
  std::string mediaType;
};

LegacyFile legacyFileFor(const std::string& kind) {
  if (isPeerConfKind(kind) || kind == "client_conf") return {"korvel-" + kind + ".conf", "text/plain"};
  if (isPeerPngKind(kind) || kind == "peer_qr") return {"korvel-" + kind + ".png", "image/png"};
  if (kind.ends_with("_ovpn") || kind == "openvpn_log") return {"korvel-client.ovpn", "application/x-openvpn-profile"};
  if (kind == "client_png") return {"korvel-client.png", "image/png"};
  if (kind == "credentials_json") return {"korvel-credentials.json", "application/json"};
  if (kind == "config_json") return {"korvel-config.json", "application/json"};
  if (isOneOf(kind, {"client_url_txt", "client_key_txt", "return_txt"})) return {"korvel-" + kind + ".txt", "text/plain"};
  if (kind == "trusttunnel_config") return {"korvel-trusttunnel.toml", "text/plain"};
  if (isOneOf(kind, {"mobileconfig", "client_mobileconfig"})) {
    return {"korvel-ikev2.mobileconfig", "application/x-apple-aspen-config"};
  }
  if (isOneOf(kind, {"client_yaml", "client_config_yaml"})) return {"korvel-client.yaml", "application/yaml"};
  if (isOneOf(kind, {"ca_certificate", "ca_cert", "ca_crt"})) return {"korvel-ca.crt", "application/x-x509-ca-cert"};
  return {"korvel-" + kind + ".txt", "text/plain"};
}

bool isReservedDeviceName(std::string_view base) {
  if (isOneOf(base, {"CON", "PRN", "AUX", "NUL"})) return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' && base[3] <= '9';
}

// How many UTF-16 code units the UTF-8 sequence at `at` stands for, and its length in bytes;
// a byte that begins no sequence counts as one unit.
std::pair<std::size_t, std::size_t> utf16UnitsAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length == 1 || at + length > text.size() || !text::isValidUtf8(text.substr(at, length))) return {1, 1};
  return {length == 4 ? 2 : 1, length};
}

}  // namespace

std::optional<crypto::Bytes> decodeArtifactBase64(std::string_view text) {
  const std::string_view body = text::trimUnicodeSpace(text);
  if (body.empty() || body.size() > kMaxArtifactBase64Chars) return std::nullopt;
  std::optional<crypto::Bytes> bytes = crypto::base64DecodeNormalized(body);
  if (!bytes || bytes->empty() || bytes->size() > kMaxArtifactBytes) return std::nullopt;
  return bytes;
}

ProtocolArtifact ProtocolArtifact::fromJson(const json::Json& object, std::string_view bundleSchemaVersion,
                                            std::string_view fallbackKind) {
  ProtocolArtifact a;
  if (!object.is_object()) return invalidPlaceholder(0, bundleSchemaVersion);
  const std::optional<std::string> kind = firstText(object, {"kind"});
  a._kind = kind ? text::unicodeTrimmedAsciiLower(*kind) : std::string(fallbackKind);
  const std::optional<std::string> schema = firstText(object, {"schema_version"});
  a._schemaVersion = schema ? text::unicodeTrimmedAsciiLower(*schema) : std::string(bundleSchemaVersion);
  a._contentBase64 = trimmed(firstText(object, {"content_base64", "data_base64", "content", "value"}).value_or(""));
  if (const std::optional<std::string> encoding = firstText(object, {"encoding"})) {
    a._encoding = text::unicodeTrimmedAsciiLower(*encoding);
  } else {
    a._encoding = firstText(object, {"content_base64"}) ? "base64" : "";
  }
  a._mediaType = text::unicodeTrimmedAsciiLower(firstText(object, {"media_type", "mime_type"}).value_or(""));
  a._fileName = trimmed(firstText(object, {"file_name", "filename"}).value_or(""));
  a._sha256 = text::unicodeTrimmedAsciiLower(firstText(object, {"sha256", "checksum_sha256", "checksum"}).value_or(""));
  return a;
}

std::optional<ProtocolArtifact> ProtocolArtifact::fromLegacy(std::string_view kind, std::string_view base64) {
  ProtocolArtifact a;
  a._kind = text::unicodeTrimmedAsciiLower(kind);
  a._contentBase64 = trimmed(base64);
  if (a._kind.empty() || a._contentBase64.empty()) return std::nullopt;
  const std::optional<crypto::Bytes> bytes = decodeArtifactBase64(a._contentBase64);
  if (!bytes) return std::nullopt;
  LegacyFile file = legacyFileFor(a._kind);
  a._schemaVersion = std::string(kLegacySchemaVersion);
  a._encoding = "base64";
  a._fileName = std::move(file.fileName);
  a._mediaType = std::move(file.mediaType);
  a._sha256 = crypto::sha256Hex(*bytes);
  a._legacy = true;
  return a;
}

ProtocolArtifact ProtocolArtifact::invalidPlaceholder(std::size_t position, std::string_view schemaVersion) {
  ProtocolArtifact a;
  a._kind = std::string(kInvalidKindPrefix) + std::to_string(position);
  a._schemaVersion = std::string(schemaVersion);
  return a;
}

json::Json ProtocolArtifact::toJson() const {
  return json::Json{{"kind", _kind},           {"schema_version", _schemaVersion}, {"encoding", _encoding},
                    {"content_base64", _contentBase64}, {"media_type", _mediaType}, {"file_name", _fileName},
                    {"sha256", _sha256}};
}

bool ProtocolArtifact::hasSupportedSchema() const { return _legacy || _schemaVersion == "1" || _schemaVersion == "v1"; }

bool ProtocolArtifact::hasSafeFileName() const { return !_fileName.empty() && _fileName == sanitizedFileName(_fileName); }

bool ProtocolArtifact::hasValidMediaType() const {
  const std::size_t slash = _mediaType.find('/');
  if (slash == std::string::npos) return false;
  return isMediaTypePart(std::string_view(_mediaType).substr(0, slash)) &&
         isMediaTypePart(std::string_view(_mediaType).substr(slash + 1));
}

bool ProtocolArtifact::hasExpectedKindMetadata() const {
  const std::string name = text::asciiLower(_fileName);
  const std::string_view type = _mediaType;
  const auto expect = [&](std::initializer_list<std::string_view> endings, std::initializer_list<std::string_view> types) {
    return endsWithAny(name, endings) && isOneOf(type, types);
  };
  const std::string& k = _kind;
  if (k == "openvpn_log") return expect({".ovpn"}, {"application/x-openvpn-profile", "text/plain"});
  if (k == "client_png") return expect({".png"}, {"image/png"});
  if (isOneOf(k, {"credentials_json", "config_json"})) return expect({".json"}, {"application/json"});
  if (isOneOf(k, {"client_url_txt", "client_key_txt", "return_txt"})) return expect({".txt"}, {"text/plain"});
  if (k == "trusttunnel_config") return expect({".toml", ".txt"}, {"text/plain", "application/toml"});
  if (isOneOf(k, {"mobileconfig", "client_mobileconfig"})) {
    return expect({".mobileconfig"}, {"application/x-apple-aspen-config", "application/xml", "text/xml"});
  }
  if (isOneOf(k, {"client_yaml", "client_config_yaml"})) {
    return expect({".yaml", ".yml"}, {"application/yaml", "text/yaml", "text/plain"});
  }
  if (isOneOf(k, {"ca_certificate", "ca_cert", "ca_crt"})) {
    return expect({".crt", ".pem", ".cer"},
                  {"application/x-x509-ca-cert", "application/pem-certificate-chain", "text/plain"});
  }
  if (k.ends_with("_ovpn")) return expect({".ovpn"}, {"application/x-openvpn-profile", "text/plain"});
  if (isPeerConfKind(k) || k == "client_conf") return expect({".conf"}, {"text/plain", "application/wireguard-profile"});
  if (isPeerPngKind(k) || k == "peer_qr") return expect({".png"}, {"image/png"});
  return true;
}

std::string ProtocolArtifact::normalizedSha256() const {
  std::string digest = text::unicodeTrimmedAsciiLower(_sha256);
  if (digest.starts_with("sha256:")) digest.erase(0, 7);
  return digest;
}

bool ProtocolArtifact::hasValidChecksum() const {
  const std::string digest = normalizedSha256();
  return digest.size() == 64 &&
         std::all_of(digest.begin(), digest.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<crypto::Bytes> ProtocolArtifact::verifiedBytes() const {
  if (!hasSupportedSchema() || _encoding != "base64" || _kind.empty()) return std::nullopt;
  if (!hasSafeFileName() || !hasValidMediaType() || !hasExpectedKindMetadata() || !hasValidChecksum()) {
    return std::nullopt;
  }
  if (_contentBase64.empty()) return std::nullopt;
  std::optional<crypto::Bytes> bytes = decodeArtifactBase64(_contentBase64);
  if (!bytes || !sameDigest(crypto::sha256Hex(*bytes), normalizedSha256())) return std::nullopt;
  if (_mediaType == "image/png" && !hasValidPngHeader(*bytes)) return std::nullopt;
  if (isTextMediaType(_mediaType)) {
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!text::isValidUtf8(text) || text.find('\0') != std::string_view::npos) return std::nullopt;
  }
  return bytes;
}

std::string ProtocolArtifact::sanitizedFileName(std::string_view name) {
  // Steps 1 to 3: one "_" for every character outside letters, digits, ".", "_", space and
  // "-" (separators, reserved and control characters among them), counted in UTF-16 units.
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const char c = name[i];
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '_' || c == ' ' || c == '-';
    if (kept) {
      out.push_back(c);
      ++i;
      continue;
    }
    const auto [units, length] = utf16UnitsAt(name, i);
    out.append(units, '_');
    i += length;
  }
  out = std::string(text::trimUnicodeSpace(out));
  // 4: no trailing run of dots and spaces.
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  // 5: a run of spaces before a dot becomes "_.".
  std::string joined;
  for (std::size_t i = 0; i < out.size();) {
    if (out[i] == ' ') {
      std::size_t end = i;
      while (end < out.size() && out[end] == ' ') ++end;
      if (end < out.size() && out[end] == '.') {
        joined += "_.";
        i = end + 1;
        continue;
      }
      joined.append(out, i, end - i);
      i = end;
      continue;
    }
    joined.push_back(out[i++]);
  }
  out = std::move(joined);
  // 6: no leading dots.
  out.erase(0, out.find_first_not_of('.') == std::string::npos ? out.size() : out.find_first_not_of('.'));
  // 7: nothing left becomes the default name.
  if (out.empty()) out = std::string(kDefaultFileName);
  // 8: device names get a "_" in front; the extension's place is taken before that.
  const std::size_t lastDot = out.rfind('.');
  const std::string base = text::asciiUpper(text::trimUnicodeSpace(std::string_view(out).substr(0, out.find('.'))));
  if (isReservedDeviceName(base)) out.insert(0, "_");
  // 9: at most 120 characters, the tail from that place kept.
  if (out.size() <= kMaxFileNameLength) return out;
  const std::string tail = lastDot == std::string::npos ? std::string() : out.substr(lastDot);
  const std::size_t keep = tail.size() < kMaxFileNameLength ? kMaxFileNameLength - tail.size() : 1;
  const std::size_t head = std::max<std::size_t>(keep, 1);
  const std::size_t headEnd = lastDot == std::string::npos ? out.size() : lastDot;
  return out.substr(0, std::min(head, headEnd)) + tail;
}

}  // namespace korvel::app
