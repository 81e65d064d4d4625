/*
 * Sends artefacts to the runner one save at a time and turns its answers into a status and a
 * count. The public methods only start the static coroutines `run` and `saveOne` and hand back
 * their futures. `run` first checks the whole list, then awaits `saveOne` for each file and stops
 * at the first answer other than `completed`. The coroutines get the channel as a shared pointer
 * by value and never touch the exporter object, so replacing its channel doesn't disturb an export
 * under way.
 */
#include "app/services/artifact_export/protocol_artifact_exporter.h"

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "app/services/api/frame/log_redaction.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {

namespace channels = toolkit::channels;

namespace {

constexpr const char* kLogTag = "ArtifactExport";

// Gives out a mutable reference so that `install` can swap the channel; `instance` exposes the
// same object as const.
ProtocolArtifactExporter& processExporter() {
  // Never destroyed: an export may still be under way when the engine stops.
  static auto* exporter = new ProtocolArtifactExporter();
  return *exporter;
}

struct CheckedArtifact {
  std::string fileName;
  std::string mediaType;
  channels::Bytes bytes;
};

// Every artefact with its safe name and verified bytes, or none when one fails its checks.
std::optional<std::vector<CheckedArtifact>> checked(const std::vector<ProtocolArtifact>& artifacts) {
  std::vector<CheckedArtifact> out;
  std::set<std::string> names;
  for (const ProtocolArtifact& artifact : artifacts) {
    // The bytes that passed verification are the ones kept and sent later, so nothing is read or
    // verified again between the check and the dialog.
    std::optional<crypto::Bytes> bytes = artifact.verifiedBytes();
    if (!bytes) return std::nullopt;
    std::string fileName = ProtocolArtifact::sanitizedFileName(artifact.fileName());
    // Compares names after sanitizing and lower-casing, so two that become equal only through
    // sanitizing also clash. "peer1.conf" followed by "PEER1.conf" makes the second insert fail
    // and refuses the whole list.
    if (!names.insert(text::asciiLower(fileName)).second) return std::nullopt;
    out.push_back({std::move(fileName), artifact.mediaType(), std::move(*bytes)});
  }
  return out;
}

}  // namespace

const ProtocolArtifactExporter& ProtocolArtifactExporter::instance() { return processExporter(); }

void ProtocolArtifactExporter::install(channels::BinaryMessenger* messenger) {
  // Replaces only the exporter's own pointer. A running coroutine holds its own copy, which keeps
  // the old channel object alive until it ends.
  processExporter()._channel = messenger ? std::make_shared<const channels::MethodChannel>(kChannel, *messenger) : nullptr;
}

ProtocolArtifactExporter::ProtocolArtifactExporter(channels::BinaryMessenger& messenger)
    : _channel(std::make_shared<const channels::MethodChannel>(kChannel, messenger)) {}

toolkit::async::Future<ArtifactExportResult> ProtocolArtifactExporter::exportArtifacts(
    std::vector<ProtocolArtifact> artifacts) const {
  return run(_channel, std::move(artifacts)).future();
}

toolkit::async::Task<ArtifactExportResult> ProtocolArtifactExporter::run(
    std::shared_ptr<const channels::MethodChannel> channel, std::vector<ProtocolArtifact> artifacts) {
  // Needed as a separate case: `checked` would return an empty but present list, the loop would do
  // nothing, and the export would be reported as `completed` with 0.
  if (artifacts.empty()) co_return ArtifactExportResult{ArtifactExportStatus::invalid, 0};
  std::optional<std::vector<CheckedArtifact>> files = checked(artifacts);
  if (!files) {
    log::info(kLogTag, "export refused: an artefact failed its checks");
    co_return ArtifactExportResult{ArtifactExportStatus::invalid, 0};
  }
  int saved = 0;
  for (CheckedArtifact& file : *files) {
    // One dialog at a time: the next artefact waits for this one's answer.
    const ArtifactExportStatus status =
        co_await saveOne(channel, std::move(file.fileName), std::move(file.mediaType), std::move(file.bytes));
    // `saved` doesn't yet include this file. If the first is saved and the second cancelled, the
    // result is `cancelled` with 1, and the third is never offered.
    if (status != ArtifactExportStatus::completed) co_return ArtifactExportResult{status, saved};
    ++saved;
  }
  co_return ArtifactExportResult{ArtifactExportStatus::completed, saved};
}

toolkit::async::Future<ArtifactExportStatus> ProtocolArtifactExporter::saveFile(std::string fileName,
                                                                                std::string mediaType,
                                                                                channels::Bytes bytes) const {
  return saveOne(_channel, std::move(fileName), std::move(mediaType), std::move(bytes)).future();
}

toolkit::async::Task<ArtifactExportStatus> ProtocolArtifactExporter::saveOne(
    std::shared_ptr<const channels::MethodChannel> channel, std::string fileName, std::string mediaType,
    channels::Bytes bytes) {
  // A default-constructed exporter, or one installed with null, has no channel. This return comes
  // before the dereference below.
  if (!channel) co_return ArtifactExportStatus::unavailable;
  channels::EncodableMap arguments{{channels::EncodableValue("fileName"), channels::EncodableValue(std::move(fileName))},
                                   {channels::EncodableValue("mediaType"), channels::EncodableValue(std::move(mediaType))},
                                   {channels::EncodableValue("bytes"), channels::EncodableValue(std::move(bytes))}};
  toolkit::async::Future<channels::MethodOutcome> saving =
      channel->invokeMethod(kSaveMethod, channels::EncodableValue(std::move(arguments)));
  const channels::MethodOutcome outcome = co_await saving;
  // An error, or a success whose value isn't a string, leaves `answer` null and falls through to
  // `unavailable`, just like an unknown string.
  const std::string* answer = outcome.isSuccess() ? outcome.value().getIf<std::string>() : nullptr;
  if (answer != nullptr && *answer == "completed") co_return ArtifactExportStatus::completed;
  if (answer != nullptr && *answer == "cancelled") co_return ArtifactExportStatus::cancelled;
  // The outcome's text comes from the other side of the channel, so it passes through redaction
  // before it reaches the log.
  log::info(kLogTag, "export ended: " + redactedForLog(outcome.debugString()));
  co_return ArtifactExportStatus::unavailable;
}

}  // namespace korvel::app
