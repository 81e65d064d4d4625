#pragma once

// ServiceProtocol: one protocol entry of a service (identifier, name, client protocol,
// server implementation) with its configuration artefacts, either as a flat map of kind to
// base64 text or as a verified bundle. Immutable; toJson gives what fromJson reads back to
// the same entry.
//
//   ServiceProtocol p = ServiceProtocol::fromJson(entry);          // throws only for a bad
//                                                                   // "artefact_kinds"
//   p.identifier();                  // "wireguard": the trimmed id, else the trimmed name
//   p.effectiveClientProtocol();     // "openvpn" for a SoftEther entry
//   p.firstArtefactByKeys({"peer1_conf"});        // base64 text, from the bundle when it has one
//   p.exportableArtifacts();         // the artefacts whose bytes verify
//
// An entry with a bundle uses only its bundle (none of it when it does not verify); the flat
// artefacts count only for an entry without one.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/models/protocol_artifact.h"
#include "app/models/protocol_artifact_bundle.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

// An entry that cannot be read: a present "artefact_kinds" that is not a list, or an entry
// that is not an object.
class ServiceProtocolFormatException : public toolkit::async::AppException {
 public:
  explicit ServiceProtocolFormatException(std::string message)
      : AppException("ServiceProtocolFormatException", std::move(message)) {}
};

// Artefact kind -> base64 text, in the order the entry gives them.
using ArtefactMap = std::vector<std::pair<std::string, std::string>>;

class ServiceProtocol {
 public:
  static ServiceProtocol fromJson(const json::Json& entry);
  json::Json toJson() const;

  // "artefact_kinds": the kinds a summary lists without contents.
  const std::vector<std::string>& artefactKinds() const { return _artefactKinds; }
  const std::optional<std::string>& id() const { return _id; }
  const std::string& name() const { return _name; }
  const std::optional<std::string>& displayName() const { return _displayName; }
  // The flat artefacts.
  const ArtefactMap& artefacts() const { return _artefacts; }
  // As given, or the default of the entry's name ("ikev2-ipsec" for strongSwan entries,
  // "openvpn" for SoftEther entries).
  const std::optional<std::string>& clientProtocol() const { return _clientProtocol; }
  const std::optional<std::string>& serverImplementation() const { return _serverImplementation; }
  const std::optional<std::string>& artifactContractVersion() const { return _artifactContractVersion; }
  const std::optional<ProtocolArtifactBundle>& clientArtifactBundle() const { return _bundle; }

  std::string identifier() const;
  std::string effectiveClientProtocol() const;
  std::optional<std::string> effectiveServerImplementation() const;
  ArtefactMap effectiveArtefacts() const;
  // With a bundle, the content of its first artefact of these kinds; without one, the first
  // of these kinds (in the order given) whose flat value is not blank, as stored.
  std::optional<std::string> firstArtefactByKeys(const std::vector<std::string>& kinds) const;
  std::vector<ProtocolArtifact> exportableArtifacts() const;
  std::optional<ProtocolArtifact> firstExportableArtifactByKinds(const std::vector<std::string>& kinds) const;
  bool hasAnyArtefact() const;

  friend bool operator==(const ServiceProtocol&, const ServiceProtocol&) = default;

 private:
  ServiceProtocol() = default;

  std::vector<std::string> _artefactKinds;
  std::optional<std::string> _id;
  std::string _name;
  std::optional<std::string> _displayName;
  ArtefactMap _artefacts;
  std::optional<std::string> _clientProtocol;
  std::optional<std::string> _serverImplementation;
  std::optional<std::string> _artifactContractVersion;
  std::optional<ProtocolArtifactBundle> _bundle;
};

}  // namespace korvel::app
