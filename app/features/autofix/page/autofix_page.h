#pragma once

// AutofixPage: the screen on which the user watches the check of a failing service run and
// picks a fix. The home screen creates the service's AutofixController, hands it to the page
// and pushes the page as "Autofix Page"; from then on the page drives that controller,
// redraws on every change of it and disposes of it when it closes.
//
//   auto page = AutofixPage::create({.controller = controller, .locationLabel = "Germany · Frankfurt",
//                                    .askAssistant = [](std::string draft) { zel.openWithDraft(draft); },
//                                    .openConnectionCheck = [] { home.openConnectionCheck(); }});
//   co_await MyNavigator::pushToRight(context, AutofixPage::kRouteName, page);   // until it closes
//
// From top to bottom: a top bar with the back button, the header (phase and location), the
// progress bar, the check's steps (folded into a summary once the check is over) and one body
// by phase: a hint while checking, a notice for an offline device or a stuck tunnel, the
// proposed fix with its alternatives, the progress of applying it, or the outcome. Each body
// reports itself once as a shown notice; the user's choices are trouble-shooter events
// through the controller.
//
// A controller that is idle is started when the page opens; one already running is taken
// over where it stands. On closing, the page asks the controller to bring the VPN back if the
// check took it down (not awaited), records "autofix_closed" unless the controller already
// acted on the connection, and disposes of the controller.

#include <functional>
#include <memory>
#include <string>

#include "app/features/autofix/controller/autofix_controller.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct AutofixPageProps {
  toolkit::ui::KeyRef key;
  // The check of this service; the page owns it from its construction to its disposal.
  AutofixControllerPtr controller;
  // The service's location in the UI language; empty when the service has none.
  std::string locationLabel;
  // Opens the assistant with a prefilled message.
  std::function<void(std::string draft)> askAssistant;
  // Opens the connection check for the selected service.
  std::function<void()> openConnectionCheck;
};

class AutofixPage final : public toolkit::ui::PropsWidget<AutofixPage, toolkit::ui::StatefulWidget, AutofixPageProps> {
 public:
  static constexpr const char* kRouteName = "Autofix Page";
  // The screen its notices are reported for.
  static constexpr const char* kScreen = "AutofixPage";

  // Element keys of the page's own parts.
  static constexpr const char* kHeaderKey = "autofix-header";
  static constexpr const char* kBackKey = "autofix-back";
  static constexpr const char* kStepsKey = "autofix-steps";
  static constexpr const char* kCheckingHintKey = "autofix-checking-hint";
  static constexpr const char* kRetryKey = "autofix-retry";
  static constexpr const char* kStopReconnectKey = "autofix-stop-reconnect";
  static constexpr const char* kConnectWhenReadyKey = "autofix-connect-when-ready";
  static constexpr const char* kTooOftenRestoringKey = "autofix-too-often-restoring";
  static constexpr const char* kTooOftenConnectionCheckKey = "autofix-too-often-connection-check";
  static constexpr const char* kOpenApplicationsKey = "autofix-open-applications";
  static constexpr const char* kCheckAgainKey = "autofix-check-again";
  static constexpr const char* kApplyKey = "autofix-apply";
  static constexpr const char* kAlternativesKey = "autofix-alternatives";
  static constexpr const char* kAskZelKey = "autofix-ask-zel";
  static constexpr const char* kOpenRireKey = "autofix-open-rire";
  static constexpr const char* kDoneButtonKey = "autofix-done-button";
  static constexpr const char* kRecommendedKeyPrefix = "autofix-recommended-";
  static constexpr const char* kAlternativeKeyPrefix = "autofix-alt-";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
