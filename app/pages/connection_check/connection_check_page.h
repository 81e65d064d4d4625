#pragma once

// ConnectionCheckPage (route name "Connection Check"): runs one connection check for the
// selected service as soon as it opens, shows the four steps filling in as they finish, then
// the verdict, the advice and the exit address (its country by name), with the advice's
// action button, the network trouble-shooter, sending the report to support, copying it and
// running the check again. The report itself is for support: it shows only when asked for.
// Its opener hands it everything (the probes, the service's facts, the three actions); it
// reads nothing of the screen that opened it.
//
//   co_await ConnectionCheckPage::open(navigator, {.probes = probes, .protocol = "korvel-draxo",
//                                                 .onSendToSupport = toAssistant});
//
// Every action button closes the page first and then calls its action. Results that arrive
// after the page closed are dropped.

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "app/services/quality/connection_check/connection_check.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

struct ConnectionCheckPageProps {
  toolkit::ui::KeyRef key;
  ConnectionProbes probes;
  bool draxoOffered = false;
  bool usingDraxo = false;
  bool relayEnabled = false;
  bool vpnSelected = true;
  bool locationChangeOffered = true;
  // The last connect result for this service and protocol, or none.
  std::function<std::optional<ConnectResult>()> readConnectResult;
  std::string protocol;
  std::string serviceId;
  std::string location;
  // The service's addresses (trimmed, non-empty, without repeats).
  std::vector<std::string> expectedExitIps;
  // Applies the advice; empty: no advice button.
  std::function<void(ConnectionCheckAdvice)> onAdvice;
  // Opens the network trouble-shooter; empty when the service may not use it.
  std::function<void()> onAutofix;
  // Hands the support report to the assistant.
  std::function<void(std::string report)> onSendToSupport;
};

class ConnectionCheckPage final
    : public toolkit::ui::PropsWidget<ConnectionCheckPage, toolkit::ui::StatefulWidget, ConnectionCheckPageProps> {
 public:
  static constexpr const char* kRouteName = "Connection Check";
  // Element keys.
  static constexpr const char* kLocalRecoveryKey = "connection-check-local-recovery";
  static constexpr const char* kAutofixKey = "connection-check-autofix";
  // Followed by the advice's member name ("connection-check-advice-reconnect").
  static constexpr const char* kAdviceKeyPrefix = "connection-check-advice-";
  static constexpr const char* kSendToSupportKey = "connection-check-send-to-support";
  static constexpr const char* kCopyKey = "connection-check-copy";
  static constexpr const char* kRepeatKey = "connection-check-repeat";
  static constexpr const char* kReportKey = "connection-check-report";
  // Shows or folds away the report (folded after every run).
  static constexpr const char* kReportToggleKey = "connection-check-report-toggle";
  static constexpr const char* kBackKey = "connection-check-back";
  // Followed by the step's member name ("connection-check-step-dns").
  static constexpr const char* kStepKeyPrefix = "connection-check-step-";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // Pushes the page on `navigator` under its route name; completes when it is closed.
  static toolkit::async::Future<std::any> open(toolkit::ui::NavigatorState& navigator, ConnectionCheckPageProps props);

  // The translation keys of the page's texts (empty: the advice has none).
  static const char* stepTitleKey(ConnectionCheckStep step);
  static const char* verdictKey(ConnectionVerdict verdict);
  static const char* adviceTextKey(ConnectionCheckAdvice advice);
  static const char* adviceActionKey(ConnectionCheckAdvice advice);
  // Whether the trouble-shooter may help with this result's verdict.
  static bool autofixHelps(const ConnectionCheckResult& result);
};

}  // namespace korvel::app
