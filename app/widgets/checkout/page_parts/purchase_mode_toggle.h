#pragma once

// PurchaseModeToggle: the one-time / auto-renewal switch of the purchase screens, two equal
// tabs in a rounded frame. The one-time tab ("purchase-mode-one-time") is selected while
// `recurring` is off or `locked` is on; the auto-renewal tab (the given key, else
// "purchase-mode-recurring") while `recurring` is on and `locked` off. A locked auto-renewal
// tab shows a lock after its label at half opacity and still calls its callback. A tab
// without a callback does nothing when tapped. Both tabs take the focus.
//
//   PurchaseModeToggle::create({.oneTimeLabel = tr("one_time_purchase"), .recurringLabel = tr("auto_renewal"),
//                               .recurring = true, .onOneTime = ..., .onRecurring = ..., .recurringKey = "web-tab-subscribe"});

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PurchaseModeToggleProps {
  toolkit::ui::KeyRef key;
  std::string oneTimeLabel;
  std::string recurringLabel;
  bool recurring = false;
  std::function<void()> onOneTime;
  std::function<void()> onRecurring;
  bool locked = false;
  std::optional<std::string> recurringKey;
};

class PurchaseModeToggle final
    : public toolkit::ui::PropsWidget<PurchaseModeToggle, toolkit::ui::StatelessWidget, PurchaseModeToggleProps> {
 public:
  static constexpr const char* kOneTimeKey = "purchase-mode-one-time";
  static constexpr const char* kRecurringKey = "purchase-mode-recurring";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
