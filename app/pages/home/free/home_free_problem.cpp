// The sheet shown when a free connect failed, and what each of its choices does.

#include <any>

#include "app/features/free_tier/cards/free_problem_card.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/analytics/free_analytics.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

// Each choice closes the sheet with its word.
std::function<void()> closeWith(ui::BuildContext& sheet, const char* word) {
  // The word is wrapped in a std::string because std::any keeps the exact type, and
  // _showFreeProblem asks for a std::string back. A bare const char* would be stored as another
  // type.
  return [&sheet, word] { ui::Navigator::of(sheet).pop(std::any(std::string(word))); };
}

}  // namespace

// The card's callbacks only close the sheet with a word, and the chosen action runs here
// afterwards, so connecting or navigating starts once the sheet has returned its result. The error
// and the service are taken by value because they are needed after the wait.
Task<void> HomePageState::_showFreeProblem(FreeVpnError error, ActiveServicePtr service) {
  if (!mounted()) co_return;
  std::shared_ptr<ui::StateBase> keep = weak_from_this().lock();
  // The message is worked out before the sheet opens, so the builder needs neither the page nor
  // its capabilities, which may change while the sheet is up.
  const std::string text = error.describe(_free._freeCapabilities, ui::Localizations::of(context()));
  toolkit::async::Future<std::any> closing = ui::showModalBottomSheet(
      context(), {.builder = [text, error](ui::BuildContext& sheet) -> ui::WidgetPtr {
                    // The sign-in and notification choices both answer "settings", so they end in
                    // the same last branch below.
                    return ui::Padding::create({
                        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 8, 20, 28)),
                        .child = FreeProblemCard::create({.message = text,
                                                          .error = error,
                                                          .onTakeover = closeWith(sheet, "takeover"),
                                                          .onEnableNotifications = closeWith(sheet, "settings"),
                                                          .onShared = closeWith(sheet, "shared"),
                                                          .onCompare = closeWith(sheet, "compare"),
                                                          .onSignIn = closeWith(sheet, "settings"),
                                                          .onRetry = closeWith(sheet, "retry")}),
                    });
                  },
                  .showDragHandle = true,
                  .backgroundColor = KorvelPalette::darkSurface});
  const std::any closed = co_await closing;
  if (!mounted()) co_return;
  const std::optional<std::string> word = ui::routeResultAs<std::string>(closed);
  // No word means the sheet was closed without a choice, for instance by dragging it down, and
  // nothing more happens.
  if (!word) co_return;
  if (*word == "takeover") {
    FreeAnalytics::track("free_takeover_click", {{"placement", "home"}});
    // This request is all that sets a takeover apart from a plain retry, apart from the tracking.
    // It comes before _connect so that it is already in place when the connection starts.
    FreeVpnConnection::requestTakeoverOnNextAllocate();
    Task<void> connecting = _connect({.service = service, .userInitiated = true});
    co_await connecting;
  } else if (*word == "retry") {
    Task<void> connecting = _connect({.service = service, .userInitiated = true});
    co_await connecting;
  } else if (*word == "shared" || *word == "compare") {
    FreeAnalytics::track("free_upsell_click", {{"placement", "home_error"}, {"target", *word}});
    // "compare" opens the personal tab here, while the tracking above still records the word the
    // user chose.
    Task<void> adding = _addNewServerOnTab(*word == "shared" ? PurchaseTab::shared : PurchaseTab::personal);
    co_await adding;
  } else {
    // "settings" lands here. For a free service _openServerSettings shows the free tier page in
    // place of the server settings.
    Task<void> settings = _openServerSettings(service);
    co_await settings;
  }
}

}  // namespace korvel::app
