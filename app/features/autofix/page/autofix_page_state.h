#pragma once

// The state of AutofixPage, shared by the page's files: the layout (autofix_page.cpp), the
// body by phase (autofix_page_body.cpp), the solution section (autofix_page_solution.cpp)
// and the user's actions (autofix_page_actions.cpp).
//
//   page.askZel();                    // records, closes, opens the assistant with a draft
//   page.leaveForConnectionCheck();   // restores the VPN, then closes and opens the check
//
// Every action is a no-op once the page is no longer shown.

#include <memory>
#include <optional>
#include <string>

#include "app/features/autofix/controller/autofix_controller.h"
#include "app/features/autofix/page/autofix_page.h"
#include "app/features/autofix/page/solution/autofix_kind_texts.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::app::autofix_page {

class AutofixPageState final : public toolkit::ui::State<AutofixPage> {
 public:
  void initState() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

  AutofixController& controller() const { return *widget().props.controller; }

  bool alternativesOpen() const { return _alternativesOpen; }
  bool stepsExpanded() const { return _stepsExpanded; }
  bool restoringForCheck() const { return _restoringForCheck; }

  // ---- the user's actions (autofix_page_actions.cpp)

  // Closes the page (its route, wherever it stands in the navigator).
  void close();
  // "autofix_ask_zel" with the chosen solution's kind; closes; the assistant with a draft.
  void askZel();
  // The outside client's connect screen over the page, while the server offers it.
  void openRire();
  // Only from the too-often failure: restore the VPN, then close and open the connection check.
  void leaveForConnectionCheck();
  void toggleAlternatives();
  void setStepsExpanded(bool expanded);
  void chooseRecommended(int number, AutofixKind kind);
  void chooseAlternative(int number);
  void openApplications(int number, AutofixKind kind);
  void start();
  void connectWhenReady();
  void stopAndReconnect();
  void apply(int number);

  // ---- parts of the build

  // The body of the phase (autofix_page_body.cpp).
  toolkit::ui::WidgetPtr body(toolkit::ui::BuildContext& context, const toolkit::l10n::Localizations& texts);
  // The proposed fix, its actions and the other options (autofix_page_solution.cpp).
  toolkit::ui::WidgetPtr solutionSection(toolkit::ui::BuildContext& context, const toolkit::l10n::Localizations& texts);
  // The quiet actions every body may offer: the assistant, and the outside client (null
  // while the server does not offer it).
  toolkit::ui::WidgetPtr askZelAction(const toolkit::l10n::Localizations& texts);
  toolkit::ui::WidgetPtr rireAction(const toolkit::l10n::Localizations& texts);
  // The controller's names of places in the page's language.
  PlaceName placeNames() const;
  // A callback that runs `action` on this state only while it is shown.
  std::function<void()> guarded(void (AutofixPageState::*action)());

 private:
  void redraw();

  bool _alternativesOpen = false;
  bool _stepsExpanded = false;
  bool _restoringForCheck = false;
  std::string _language = "en";
  // The route the page is shown in, for closing it.
  std::weak_ptr<toolkit::ui::Route> _route;
  toolkit::async::ListenerHandle _controllerListener;
  toolkit::async::ListenerHandle _rireListener;
};

}  // namespace korvel::app::autofix_page
