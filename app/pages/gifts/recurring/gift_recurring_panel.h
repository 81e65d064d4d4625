#pragma once

// GiftRecurringPanel: the renewal of a gift bought as a subscription, and the way to stop it.
// The full form ("gift-recurring") is a titled section of the ready page with the state chip
// ("gift-recurring-state"), the periods paid ("gift-recurring-periods"), a hint
// ("gift-recurring-hint") and, while the renewal can be stopped, "gift_recurring_cancel"
// ("gift-recurring-cancel"); the compact form ("gift-recurring-row") is one line of a gifts
// page row, its cancel link "gift-row-recurring-cancel-<id>". Stopping asks first
// ("gift-recurring-cancel-dialog"), then calls the backend; a renewal a store manages is
// stopped on the store's page instead (its address from the gift, or from the backend's
// "gift_recurring_store_managed" refusal).
//
//   GiftRecurringPanel::create({.gift = gift, .onChanged = replaceGift, .onMessage = say})

#include <functional>
#include <string>

#include "app/features/gifts/records/gift_models.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct GiftRecurringPanelProps {
  toolkit::ui::KeyRef key;
  // Its `recurring` is present.
  Gift gift;
  // The gift as the backend returned it after a cancel.
  std::function<void(Gift)> onChanged;
  // A short message for the user.
  std::function<void(std::string)> onMessage;
  bool compact = false;
};

class GiftRecurringPanel final
    : public toolkit::ui::PropsWidget<GiftRecurringPanel, toolkit::ui::StatefulWidget, GiftRecurringPanelProps> {
 public:
  static constexpr const char* kFullKey = "gift-recurring";
  static constexpr const char* kRowKey = "gift-recurring-row";
  static constexpr const char* kStateKey = "gift-recurring-state";
  static constexpr const char* kPeriodsKey = "gift-recurring-periods";
  static constexpr const char* kHintKey = "gift-recurring-hint";
  static constexpr const char* kCancelKey = "gift-recurring-cancel";
  static constexpr const char* kKeepKey = "gift-recurring-cancel-keep";
  static constexpr const char* kConfirmKey = "gift-recurring-cancel-confirm";
  static std::string rowCancelKey(std::int64_t id) { return "gift-row-recurring-cancel-" + std::to_string(id); }

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// The state chip's text key: "gift_recurring_state_active", "..._canceled", "..._ended", else
// "gift_recurring_state_pending".
std::string giftRecurringStateKey(const GiftRecurring& recurring);

}  // namespace korvel::app
