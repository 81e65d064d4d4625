#pragma once

// How an export of configuration artefacts ended, and how many files were saved before it
// ended. Immutable.
//
//   ArtifactExportResult r = co_await exporter.exportArtifacts(artifacts);
//   showMessage(tr(artifactExportMessageKey(r.status)));   // "artifact_export_cancelled"

#include <string_view>

namespace korvel::app {

enum class ArtifactExportStatus {
  completed,    // every artefact saved
  cancelled,    // the user closed a save dialog
  unavailable,  // the runner could not save (or has no export channel)
  invalid,      // an artefact failed its checks: nothing was offered
};

struct ArtifactExportResult {
  ArtifactExportStatus status = ArtifactExportStatus::invalid;
  int exportedCount = 0;

  friend bool operator==(const ArtifactExportResult&, const ArtifactExportResult&) = default;
};

// The status's name as the analytics carry it: "completed", "cancelled", "unavailable" or
// "invalid".
std::string_view artifactExportStatusName(ArtifactExportStatus status);

// The translation key of the message a page shows for the status: "artifact_export_completed",
// "artifact_export_cancelled", "artifact_export_unavailable" or "artifact_export_invalid".
std::string_view artifactExportMessageKey(ArtifactExportStatus status);

}  // namespace korvel::app
