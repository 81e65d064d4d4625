#pragma once

// ProtocolArtifact: one configuration file of a service's protocol entry (a WireGuard
// profile, a client URL, a QR image, a certificate, a credentials document) with the
// metadata that lets the client trust its bytes: kind, schema version, encoding, base64
// content, media type, file name and SHA-256 digest. Immutable.
//
//   ProtocolArtifact a = ProtocolArtifact::fromJson(object, "1");
//   if (std::optional<crypto::Bytes> bytes = a.verifiedBytes()) save(a.fileName(), *bytes);
//   auto legacy = ProtocolArtifact::fromLegacy("peer1_conf", base64);   // from the flat form
//
// verifiedBytes checks, in order: a supported schema ("1" or "v1"; legacy artefacts always),
// encoding "base64" and a kind, a safe file name, a media type of the usual shape, the file
// name ending and media type the kind calls for, a 64-digit hexadecimal digest, content that
// decodes within the bounds below, the digest of the decoded bytes, a PNG header with sane
// dimensions for "image/png", and strict UTF-8 without NUL for text types. No check throws.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/crypto/bytes.h"
#include "lib/json/json.h"

namespace korvel::app {

// Bounds of the artefacts of one protocol entry.
inline constexpr std::size_t kMaxArtifactBase64Chars = 20971520;
inline constexpr std::size_t kMaxArtifactBytes = 10485760;
inline constexpr std::size_t kMaxBundleArtifacts = 32;
inline constexpr std::size_t kMaxBundleVerifiedBytes = 20971520;

// The bytes of an artefact's base64 text: trimmed, 1 to kMaxArtifactBase64Chars characters
// of either alphabet (percent escapes and a missing '=' fill forgiven), decoding to 1 to
// kMaxArtifactBytes bytes. None for anything else.
std::optional<crypto::Bytes> decodeArtifactBase64(std::string_view text);

class ProtocolArtifact {
 public:
  static constexpr std::string_view kLegacySchemaVersion = "legacy-flat-v0";
  static constexpr std::string_view kInvalidKindPrefix = "__invalid_";
  static constexpr std::string_view kDefaultFileName = "korvel-vpn-config";
  static constexpr std::size_t kMaxFileNameLength = 120;

  // Reads an artefact object of a bundle: `bundleSchemaVersion` stands in for a missing
  // "schema_version", `fallbackKind` for a missing "kind". Never fails.
  static ProtocolArtifact fromJson(const json::Json& object, std::string_view bundleSchemaVersion,
                                   std::string_view fallbackKind = "");
  // An artefact of the flat form (kind -> base64), with the file name, media type and digest
  // its kind gets; none when the kind or text is blank or the text is no artefact base64.
  static std::optional<ProtocolArtifact> fromLegacy(std::string_view kind, std::string_view base64);
  // What an unreadable element at `position` of a bundle becomes: kind "__invalid_<position>";
  // it never verifies.
  static ProtocolArtifact invalidPlaceholder(std::size_t position, std::string_view schemaVersion);

  // "kind", "schema_version", "encoding", "content_base64", "media_type", "file_name",
  // "sha256", in this order; `legacy` is not written.
  json::Json toJson() const;

  const std::string& kind() const { return _kind; }
  const std::string& schemaVersion() const { return _schemaVersion; }
  const std::string& encoding() const { return _encoding; }
  const std::string& contentBase64() const { return _contentBase64; }
  const std::string& mediaType() const { return _mediaType; }
  const std::string& fileName() const { return _fileName; }
  const std::string& sha256() const { return _sha256; }
  // Made from the flat form.
  bool legacy() const { return _legacy; }

  bool hasSupportedSchema() const;
  bool hasSafeFileName() const;
  bool hasValidMediaType() const;
  bool hasExpectedKindMetadata() const;
  bool hasValidChecksum() const;
  // The digest trimmed, lower-cased and without a leading "sha256:".
  std::string normalizedSha256() const;
  // The decoded content when every check holds; none otherwise.
  std::optional<crypto::Bytes> verifiedBytes() const;

  // A file name safe on every file system: path separators, reserved and non-ASCII
  // characters replaced by "_", no trailing dots or spaces, no leading dots, no device names
  // ("NUL", "COM1", ...), at most 120 characters with the extension kept; never empty.
  static std::string sanitizedFileName(std::string_view name);

  friend bool operator==(const ProtocolArtifact&, const ProtocolArtifact&) = default;

 private:
  ProtocolArtifact() = default;

  std::string _kind;
  std::string _schemaVersion;
  std::string _encoding;
  std::string _contentBase64;
  std::string _mediaType;
  std::string _fileName;
  std::string _sha256;
  bool _legacy = false;
};

}  // namespace korvel::app
