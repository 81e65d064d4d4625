/*
 * Turns an export status into two fixed strings, one naming the outcome and one used as a
 * translation key. In both switches `invalid` breaks out to the final return, which also answers
 * for a value outside the enum, so neither function can end without a string.
 */
#include "app/services/artifact_export/artifact_export_result.h"

namespace korvel::app {

std::string_view artifactExportStatusName(ArtifactExportStatus status) {
  switch (status) {
    case ArtifactExportStatus::completed: return "completed";
    case ArtifactExportStatus::cancelled: return "cancelled";
    case ArtifactExportStatus::unavailable: return "unavailable";
    case ArtifactExportStatus::invalid: break;
  }
  return "invalid";
}

std::string_view artifactExportMessageKey(ArtifactExportStatus status) {
  switch (status) {
    case ArtifactExportStatus::completed: return "artifact_export_completed";
    case ArtifactExportStatus::cancelled: return "artifact_export_cancelled";
    case ArtifactExportStatus::unavailable: return "artifact_export_unavailable";
    case ArtifactExportStatus::invalid: break;
  }
  return "artifact_export_invalid";
}

}  // namespace korvel::app
