#pragma once

// ZelHistoryExportButton: the assistant panel's control that saves the whole conversation as
// "Zel-history.json" through the runner's save dialog. A download icon, a small spinner while
// saving; disabled while saving or while the conversation is busy. Its tooltip is "zel_export".
//
//   ZelHistoryExportButton::create({.source = &controller})
//
// A press collects the export (ZelHistoryExportSource::exportHistory) and offers it in the
// save dialog (ProtocolArtifactExporter::instance().saveFile). A saved file shows the snack
// bar "zel_export_saved"; a failed export or save shows "zel_export_failed"; a closed dialog
// shows nothing; and nothing is shown once the button is gone or the conversation changed
// generation (cleared, another account) meanwhile. Each message is reported as a shown
// notice (presentation "snackbar"; "zel_history_export_saved" with severity "info", or
// "operation_failed" with severity "error").

#include "app/features/assistant/transactions/zel_history_export_source.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ZelHistoryExportButtonProps {
  toolkit::ui::KeyRef key;
  // Outlives the button (the process's conversation).
  ZelHistoryExportSource* source = nullptr;
};

class ZelHistoryExportButton final
    : public toolkit::ui::PropsWidget<ZelHistoryExportButton, toolkit::ui::StatefulWidget, ZelHistoryExportButtonProps> {
 public:
  static constexpr const char* kFileName = "Zel-history.json";
  static constexpr const char* kMediaType = "application/json";
  // The icon button, and the spinner that stands in its place while saving.
  static constexpr const char* kButtonKey = "zel_history_export";
  static constexpr const char* kSavingKey = "zel_history_export_saving";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
