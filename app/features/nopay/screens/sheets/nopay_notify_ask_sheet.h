#pragma once

// The notification question: whether the user allows the test drive's notices about its
// end. Answers true when allowed, false when skipped or dismissed. It records nothing.
//
//   bool allowed = co_await showNopayNotifyAsk(context);

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayNotifyAskBodyProps {
  toolkit::ui::KeyRef key;
};

class NopayNotifyAskBody final
    : public toolkit::ui::PropsWidget<NopayNotifyAskBody, toolkit::ui::StatelessWidget, NopayNotifyAskBodyProps> {
 public:
  static constexpr const char* kKey = "nopay-notify-ask";
  static constexpr const char* kAllowKey = "nopay-notify-allow";
  static constexpr const char* kSkipKey = "nopay-notify-skip";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

toolkit::async::Future<bool> showNopayNotifyAsk(toolkit::ui::BuildContext& context);

}  // namespace korvel::app
