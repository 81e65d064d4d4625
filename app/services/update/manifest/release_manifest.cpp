/*
 * Turns parsed JSON into a release manifest, leniently for the document and strictly for each
 * file. A malformed file entry is left out without failing the rest, so one bad entry does not
 * hide the others. The signature is not looked at here; the downloader verifies it before calling
 * in.
 */
#include "app/services/update/manifest/release_manifest.h"

#include "lib/crypto/hex.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"

namespace korvel::app {

namespace {

bool isHttps(const std::string& address) {
  const std::optional<text::Url> url = text::Url::parse(address);
  return url && url->schemeLower() == "https" && url->hasAuthority();
}

// The version a file object names: "version_v2" when present and not null, else "version".
const json::Json* fileVersion(const json::Json& object) {
  // Only an absent or null "version_v2" falls back to "version"; a number there is returned and
  // makes the file entry fail. The pointer leads into the object, which must outlive it.
  if (auto v2 = object.find("version_v2"); v2 != object.end() && !v2->is_null()) return &*v2;
  if (auto v = object.find("version"); v != object.end()) return &*v;
  return nullptr;
}

}  // namespace

std::vector<std::string> ReleaseFile::urls() const {
  std::vector<std::string> out;
  // The versioned address comes first because the order of this list is the order handed on for
  // trying.
  if (versionedUrl) out.push_back(*versionedUrl);
  out.push_back(url);
  return out;
}

std::optional<ReleaseFile> ReleaseFile::tryParse(const json::Json& object) {
  if (!object.is_object()) return std::nullopt;
  auto key = object.find("key");
  const json::Json* version = fileVersion(object);
  auto bytes = object.find("bytes");
  auto sha = object.find("sha256");
  auto url = object.find("url");
  if (key == object.end() || !key->is_string() || version == nullptr || !version->is_string()) return std::nullopt;
  if (bytes == object.end() || !bytes->is_number_integer()) return std::nullopt;
  if (sha == object.end() || !sha->is_string() || url == object.end() || !url->is_string()) return std::nullopt;
  ReleaseFile file;
  file.key = key->get<std::string>();
  file.version = std::string(text::trim(version->get<std::string>()));
  // An unsigned value above INT64_MAX, such as 9223372036854775808, would turn negative in the
  // cast; it becomes 0 instead, which the check below refuses.
  file.bytes = bytes->is_number_unsigned() && bytes->get<std::uint64_t>() > INT64_MAX ? 0 : bytes->get<std::int64_t>();
  file.sha256 = text::asciiLower(sha->get<std::string>());
  file.url = url->get<std::string>();
  if (file.bytes <= 0 || !crypto::isLowerHex(file.sha256, 64) || !isHttps(file.url)) return std::nullopt;
  // Optional: an address that is not https is dropped, and the file stays valid with its plain
  // one.
  if (auto versioned = object.find("versioned_url");
      versioned != object.end() && versioned->is_string() && isHttps(versioned->get<std::string>())) {
    file.versionedUrl = versioned->get<std::string>();
  }
  return file;
}

std::optional<ReleaseManifest> ReleaseManifest::tryParse(const json::Json& document) {
  if (!document.is_object()) return std::nullopt;
  ReleaseManifest manifest;
  if (auto v = document.find("version"); v != document.end() && v->is_string()) {
    std::string trimmed(text::trim(v->get<std::string>()));
    if (!trimmed.empty()) manifest.version = std::move(trimmed);
  }
  if (auto files = document.find("files"); files != document.end() && files->is_array()) {
    for (const json::Json& object : *files) {
      if (!object.is_object()) continue;
      auto key = object.find("key");
      if (key == object.end() || !key->is_string()) continue;
      const json::Json* version = fileVersion(object);
      // Recorded apart from the full parse, so an entry with a key and version but no usable
      // address still appears in versions, though not in files. When a key repeats, the later
      // accepted entry replaces the earlier.
      if (version != nullptr && version->is_string() && !version->get<std::string>().empty()) {
        manifest.versions[key->get<std::string>()] = version->get<std::string>();
      }
      if (std::optional<ReleaseFile> file = ReleaseFile::tryParse(object)) manifest.files[file->key] = *file;
    }
  }
  if (auto channels = document.find("channels"); channels != document.end() && channels->is_object()) {
    for (const auto& [name, value] : channels->items()) {
      if (value.is_string() && !value.get<std::string>().empty()) manifest.channels[name] = value.get<std::string>();
    }
  }
  // One channel entry or a top-level version is enough; a document with neither those nor any file
  // version is refused.
  if (manifest.versions.empty() && manifest.channels.empty() && !manifest.version) return std::nullopt;
  return manifest;
}

}  // namespace korvel::app
