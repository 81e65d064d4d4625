#pragma once

// CorporateActivityNotice: the dialog that asks the user to accept the company's
// activity-audit notice before a company tunnel starts (the consent's prompt).
//
//   CorporateActivityNotice::setRootNavigator([] { return rootNavigatorState(); });   // the app's wiring
//   CorporateActivityConsent::setPrompt(&CorporateActivityNotice::prompt);

#include <functional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

class CorporateActivityNotice {
 public:
  // The dialog; false without a navigator on screen and when closed without accepting.
  static toolkit::async::Future<bool> prompt(std::string company, int retentionDays);

  // Where the prompt is shown: the app's root navigator, none before it has a screen.
  static void setRootNavigator(std::function<toolkit::ui::NavigatorState*()> rootNavigator);
  // That navigator now; none when unset or before it has a screen.
  static toolkit::ui::NavigatorState* rootNavigator() { return _rootNavigator ? _rootNavigator() : nullptr; }
  // Forgets the navigator (tests, a new world).
  static void reset();

 private:
  static std::function<toolkit::ui::NavigatorState*()> _rootNavigator;
};

}  // namespace korvel::app
