/*
 * Gathers what the diagnostics sheet needs and then shows it over the page. The public function
 * turns the page into a weak reference and starts a task, which reads the journal, the engine's
 * status and the stored mode one after another. A read that fails is replaced by a neutral value,
 * so the sheet opens even with nothing to show. Only after the last read is the page checked, and
 * the returned future completes once the sheet has closed. The journal is read and cleared over
 * the same channel, taken from the protocol's configuration.
 */
#include "app/pages/settings_page/openers/draxo_diagnostics_opener.h"

#include <any>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/features/assistant/zel_controller.h"
#include "app/services/draxo/failure/draxo_diagnostics.h"
#include "app/services/draxo/options/draxo_canary.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/widgets/settings/draxo_diagnostics/draxo_diagnostics_sheet.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/element.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// The journal through the runner's Draxo channel; none without a configured engine.
Task<std::vector<std::string>> journalLines() {
  toolkit::channels::BinaryMessenger* messenger = DraxoVPNProtocol::configuration().messenger;
  // The messenger is a pointer that may be null, and both journal functions check it before
  // dereferencing it; here null reads as an empty journal.
  if (messenger == nullptr) co_return std::vector<std::string>{};
  Future<std::vector<std::string>> reading = DraxoDiagnostics::lines(DraxoVPNProtocol::kChannel, *messenger);
  std::vector<std::string> lines = co_await reading;
  co_return lines;
}

Future<void> clearJournal() {
  toolkit::channels::BinaryMessenger* messenger = DraxoVPNProtocol::configuration().messenger;
  // With no messenger there is nothing to clear, so the caller gets a completed future rather than
  // an error.
  if (messenger == nullptr) return toolkit::async::makeReadyFuture();
  return DraxoDiagnostics::clear(DraxoVPNProtocol::kChannel, *messenger);
}

Task<> showTask(std::weak_ptr<ui::Element> page) {
  Future<std::vector<std::string>> reading = journalLines().future();
  std::vector<std::string> lines;
  try {
    lines = co_await reading;
  } catch (...) {
    // Any failed read counts as an empty journal, and the task goes on to the status.
    lines.clear();
  }
  // Whether the engine runs a tunnel now: the journal alone cannot tell a live session from
  // the last one.
  Future<ConnectionStatus> readingStatus = std::make_shared<DraxoVPNProtocol>()->status();
  ConnectionStatus status = ConnectionStatus::unknown;
  try {
    status = co_await readingStatus;
  } catch (...) {
    status = ConnectionStatus::unknown;
  }
  Future<std::string> readingMode = DraxoCanary::diagnosticMode();
  std::string mode = "auto";
  try {
    mode = co_await readingMode;
  } catch (...) {
    // The fallback matches the mode name the settings page treats as not highlighted.
    mode = "auto";
  }
  // The reads may have taken a while, so the page is locked and checked only now: it may be
  // destroyed, or still exist but no longer be mounted. Either way the task ends without a sheet.
  const std::shared_ptr<ui::Element> shown = page.lock();
  if (!shown || !shown->mounted()) co_return;
  const double maxHeight = ui::MediaQuery::sizeOf(*shown).height * DraxoDiagnosticsSheet::kMaxHeightFraction;
  // The builder runs after this statement and possibly more than once, so it owns its values and
  // copies `lines` and `mode` into each sheet instead of moving them out. The height limit is
  // fixed at opening, whereas the bottom padding is read on every build: an inset of 34 gives 46.
  Future<std::any> closed = ui::showModalBottomSheet(
      *shown, {.builder = [lines = std::move(lines), mode = std::move(mode), status, maxHeight](ui::BuildContext& sheet) -> ui::WidgetPtr {
                 const double bottom = ui::MediaQuery::paddingOf(sheet).bottom + 12;
                 return ui::Padding::create({
                     .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(12, 0, 12, bottom)),
                     .child = ui::ConstrainedBox::create({
                         .constraints = ui::BoxConstraints{.maxHeight = maxHeight},
                         .child = DraxoDiagnosticsSheet::create({
                             .lines = lines,
                             .mode = mode,
                             .status = status,
                             .setMode = [](std::string picked) { return DraxoCanary::setDiagnosticMode(std::move(picked)); },
                             .clear = [] { return clearJournal(); },
                             .openWithDraft = [](std::string draft) { ZelController::instance().openWithDraft(std::move(draft)); },
                         }),
                     }),
                 });
               },
               .isScrollControlled = true,
               .maxWidth = DraxoDiagnosticsSheet::kMaxWidth,
               .backgroundColor = ui::Color(0x00000000),
               .topCornerRadius = 0});
  // Holds the task open until the sheet closes, so the caller can reload the mode afterwards; the
  // sheet's own result is dropped.
  co_await closed;
}

}  // namespace

Future<void> showDraxoDiagnosticsSheet(ui::BuildContext& page) {
  // Only an Element can be held weakly across the reads. A context of another kind gives a null
  // pointer here and a future that is already complete.
  auto* element = dynamic_cast<ui::Element*>(&page);
  if (element == nullptr) return toolkit::async::makeReadyFuture();
  // The weak reference keeps the waiting task from prolonging the page's life.
  return showTask(element->weak_from_this()).future();
}

}  // namespace korvel::app
