#pragma once

// The Draxo diagnostics sheet of the settings page: the tunnel core's journal (newest
// first), whether a tunnel runs now, the protocol and carrier pool the last connection used,
// the diagnostic mode for later Draxo starts, and copy, clear and "send to the assistant"
// actions.
//
// The sheet draws what it is given and runs its operations through the callbacks it is
// given; the settings page's opener (showDraxoDiagnosticsSheet) reads the journal, the
// engine's state and the stored mode and hands in the production operations. Picking a mode
// changes no running tunnel: the next Draxo start reads it.
//
// Control keys: "draxo-diagnostics-sheet", "draxo-diagnostics-close", "draxo-mode-auto",
// "draxo-mode-d1", "draxo-mode-d2", "draxo-diagnostics-zel", "draxo-diagnostics-clear",
// "draxo-diagnostics-copy".

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/services/protocols/connection_status.h"
#include "app/widgets/settings/draxo_diagnostics/draxo_journal_entry.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// The draft handed to the assistant: the intro, then as many whole journal lines, newest
// first, each after a "\n", as fit with the intro in kDraxoZelDraftMaxBytes UTF-8 bytes.
inline constexpr std::size_t kDraxoZelDraftMaxBytes = 7600;
std::string draxoDiagnosticsZelDraft(const std::vector<std::string>& lines, const std::string& intro);

struct DraxoDiagnosticsSheetProps {
  toolkit::ui::KeyRef key;
  // The journal as the runner gives it, oldest first.
  std::vector<std::string> lines;
  // "auto", "d1" or "d2".
  std::string mode;
  // The engine's state when the sheet opened: only while connected are the journal's protocol
  // and pool the running tunnel's; otherwise they are the last session's.
  ConnectionStatus status = ConnectionStatus::unknown;
  // Stores a picked mode; its failure is not shown.
  std::function<toolkit::async::Future<void>(std::string)> setMode;
  // Empties the core's journal; its failure is ignored.
  std::function<toolkit::async::Future<void>()> clear;
  // Opens the assistant with a draft message.
  std::function<void(std::string)> openWithDraft;
};

class DraxoDiagnosticsSheet final
    : public toolkit::ui::PropsWidget<DraxoDiagnosticsSheet, toolkit::ui::StatefulWidget, DraxoDiagnosticsSheetProps> {
 public:
  static constexpr const char* kKey = "draxo-diagnostics-sheet";
  static constexpr const char* kCloseKey = "draxo-diagnostics-close";
  static constexpr const char* kModeKeyPrefix = "draxo-mode-";
  static constexpr const char* kZelKey = "draxo-diagnostics-zel";
  static constexpr const char* kClearKey = "draxo-diagnostics-clear";
  static constexpr const char* kCopyKey = "draxo-diagnostics-copy";
  static constexpr double kMaxWidth = 560;
  static constexpr double kMaxHeightFraction = 0.92;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
