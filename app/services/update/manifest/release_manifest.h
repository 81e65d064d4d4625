#pragma once

// ReleaseManifest: the published release document "release.json" (the installer files of
// every platform with their versions, sizes, SHA-256 digests and download addresses) read
// into typed records. What does not follow the rules is left out, never thrown.
//
//   std::optional<ReleaseManifest> m = ReleaseManifest::tryParse(document);
//   m->versions.at("KorvelVPN-Setup.exe");   // what the update check offers
//   m->files.at("KorvelVPN-Setup.exe");      // what the download fetches (only well-formed files)
//
// A file object with a bad digest or an "http" address still gives its key a version (the
// check can offer it) but no entry in `files` (the download refuses it).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

struct ReleaseFile {
  std::string key;
  // Trimmed.
  std::string version;
  std::int64_t bytes = 0;
  // 64 lower-case hexadecimal digits.
  std::string sha256;
  // "https" addresses; the versioned one, when present, is tried first.
  std::string url;
  std::optional<std::string> versionedUrl;

  // The download addresses in the order they are tried.
  std::vector<std::string> urls() const;
  // None unless "key" and the version are strings, "bytes" is an integer above 0, "sha256"
  // is 64 hexadecimal digits (either case) and "url" is an "https" address. "version_v2",
  // when present and not null, replaces "version" (a non-string one makes the file invalid).
  static std::optional<ReleaseFile> tryParse(const json::Json& object);
  bool operator==(const ReleaseFile&) const = default;
};

struct ReleaseManifest {
  std::optional<std::string> version;
  // Every file key with a non-empty string version, to that version as published.
  std::map<std::string, std::string> versions;
  std::map<std::string, std::string> channels;
  std::map<std::string, ReleaseFile> files;

  // None unless the document is an object and one of versions, channels and version is not
  // empty.
  static std::optional<ReleaseManifest> tryParse(const json::Json& document);
};

}  // namespace korvel::app
