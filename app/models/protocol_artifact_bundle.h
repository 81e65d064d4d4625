#pragma once

// ProtocolArtifactBundle: the artefacts of a protocol entry in the artifact contract form, a
// schema version and a fixed list of ProtocolArtifact. A bundle is used all or nothing: it
// is valid when its schema is "1" or "v1", it holds 1 to 32 artefacts, each of them
// verifies, no kind and no file name (sanitised, in lower case) comes twice, and their
// verified bytes come to at most 20971520 in all. An invalid bundle offers nothing.
//
//   std::optional<ProtocolArtifactBundle> b = ProtocolArtifactBundle::fromProtocolJson(entry);
//   if (b && b->isValid()) use(b->firstByKinds({"peer1_conf", "client_conf"}));
//
// Reading never fails: unreadable elements become placeholders that never verify, and
// versions that disagree give a bundle of schema "__version_mismatch__" without artefacts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/protocol_artifact.h"
#include "lib/json/json.h"

namespace korvel::app {

class ProtocolArtifactBundle {
 public:
  static constexpr std::string_view kVersionMismatch = "__version_mismatch__";

  // Verifies the artefacts once: a bundle does not change, so neither does its validity.
  ProtocolArtifactBundle(std::string schemaVersion, std::vector<ProtocolArtifact> artifacts);

  // The bundle a protocol entry declares, from its version keys ("artifact_contract_version",
  // "artifact_schema_version"), its bundle keys ("client_artifact_bundle", "artifact_bundle",
  // "client_artifacts", "artifacts") or an "artefacts" member that is a list or an object of
  // objects; none when it declares none.
  static std::optional<ProtocolArtifactBundle> fromProtocolJson(const json::Json& entry);
  // {"schema_version", "artifacts": [...]}.
  json::Json toJson() const;

  const std::string& schemaVersion() const { return _schemaVersion; }
  const std::vector<ProtocolArtifact>& artifacts() const { return _artifacts; }

  bool hasSupportedSchema() const;
  bool isValid() const { return _valid; }
  // Every artefact when the bundle is valid; none otherwise.
  std::vector<ProtocolArtifact> verifiedArtifacts() const;
  // The first artefact, in bundle order, whose kind is one of `kinds` (compared lower-cased);
  // none for an invalid bundle.
  std::optional<ProtocolArtifact> firstByKinds(const std::vector<std::string>& kinds) const;

  friend bool operator==(const ProtocolArtifactBundle&, const ProtocolArtifactBundle&) = default;

 private:
  bool verify() const;

  std::string _schemaVersion;
  std::vector<ProtocolArtifact> _artifacts;
  bool _valid = false;
};

}  // namespace korvel::app
