#pragma once

// ProtocolArtifactExporter: saves a protocol's configuration artefacts as files through the
// runner's "app.korvelvpn/artifact_export" ("saveArtifact" with {"fileName", "mediaType",
// "bytes"}; the runner shows its save dialog and answers "completed" or "cancelled").
//
//   ArtifactExportResult r = co_await ProtocolArtifactExporter::instance().exportArtifacts(list);
//
// Every artefact is checked before the first dialog: it must have verified bytes, and its
// safe file name must differ, ignoring case, from those of the artefacts before it. One that
// fails makes the whole export `invalid` with 0, and nothing is offered. The artefacts are
// then saved in list order, one dialog at a time: "completed" counts and goes on,
// "cancelled" ends the export `cancelled`, any other answer, a channel error or a runner
// without the method ends it `unavailable`, each with the count so far. Errors that are not
// the channel's (arguments the codec cannot carry) reach the caller.
//
// The app's entry installs the process's exporter on the runner's messenger; without one
// every save is `unavailable`.
//
// saveFile offers one file of the app's own making (the assistant history) in the same
// dialog: `completed`, `cancelled`, or `unavailable` for any other answer, a channel error or
// no channel.
//
//   ArtifactExportStatus s = co_await ProtocolArtifactExporter::instance().saveFile(
//       "Zel-history.json", "application/json", crypto::toBytes(document));

#include <memory>
#include <vector>

#include "app/models/protocol_artifact.h"
#include "app/services/artifact_export/artifact_export_result.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

class ProtocolArtifactExporter {
 public:
  static constexpr const char* kChannel = "app.korvelvpn/artifact_export";
  static constexpr const char* kSaveMethod = "saveArtifact";

  // The process's exporter, which pages are handed; never null.
  static const ProtocolArtifactExporter& instance();
  // Points the process's exporter at the messenger (null: none); an export under way keeps
  // the channel it started with.
  static void install(toolkit::channels::BinaryMessenger* messenger);

  ProtocolArtifactExporter() = default;
  explicit ProtocolArtifactExporter(toolkit::channels::BinaryMessenger& messenger);

  toolkit::async::Future<ArtifactExportResult> exportArtifacts(std::vector<ProtocolArtifact> artifacts) const;
  toolkit::async::Future<ArtifactExportStatus> saveFile(std::string fileName, std::string mediaType,
                                                        toolkit::channels::Bytes bytes) const;

 private:
  static toolkit::async::Task<ArtifactExportStatus> saveOne(std::shared_ptr<const toolkit::channels::MethodChannel> channel,
                                                            std::string fileName, std::string mediaType,
                                                            toolkit::channels::Bytes bytes);
  static toolkit::async::Task<ArtifactExportResult> run(std::shared_ptr<const toolkit::channels::MethodChannel> channel,
                                                        std::vector<ProtocolArtifact> artifacts);

  std::shared_ptr<const toolkit::channels::MethodChannel> _channel;
};

}  // namespace korvel::app
