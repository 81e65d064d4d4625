#pragma once

// InviteTariffPicker: on the referral page, the plans a friend may get through the user's
// invite link, as tiles with their prices and the invitee discount (key
// "invite-tariff-picker"; tiles "invite-tariff-" and the plan's name). Four columns from
// 600 logical pixels up, two below. A tile reacts to taps unless its plan is unavailable,
// the picker is busy or it is the selected tile; the summary under the tiles tells what the
// friend gets. Stateless: the referral page owns the options and the selection.
//
//   InviteTariffPicker::create({.percent = 15, .options = options, .selected = InviteTariff::personal,
//                               .onSelected = save, .busy = saving})

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/checkout/referral/invite_tariff.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// "PERSONAL", "SHARED", the translated "invite_tariff_choice", "FREE".
std::string inviteTariffName(const toolkit::l10n::Localizations& texts, InviteTariff tariff);

// The columns for a width: 4 from 600 up, else 2.
int inviteTariffColumns(double width);
// The summary line's key and its arguments for the selected plan; none when no option has
// that plan.
struct InviteTariffSummary {
  std::string key;
  std::string tariff;
  std::string price;
  std::string percent;
};
std::optional<InviteTariffSummary> inviteTariffSummary(const toolkit::l10n::Localizations& texts,
                                                       const std::vector<InviteTariffOption>& options, InviteTariff selected,
                                                       int percent);

struct InviteTariffPickerProps {
  toolkit::ui::KeyRef key;
  int percent = 0;
  std::vector<InviteTariffOption> options;
  InviteTariff selected = InviteTariff::personal;
  std::function<void(InviteTariff)> onSelected;
  bool busy = false;
};

class InviteTariffPicker final
    : public toolkit::ui::PropsWidget<InviteTariffPicker, toolkit::ui::StatelessWidget, InviteTariffPickerProps> {
 public:
  static constexpr const char* kKey = "invite-tariff-picker";
  static constexpr const char* kTilePrefix = "invite-tariff-";
  static constexpr const char* kSummaryKey = "invite-tariff-summary";
  static constexpr const char* kFreeNoPaymentKey = "invite-free-no-payment";
  static constexpr double kTileHeight = 118;
  static constexpr double kGap = 8;
  static constexpr double kFourColumnsFrom = 600;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
