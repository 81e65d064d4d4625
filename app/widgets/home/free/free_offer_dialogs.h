#pragma once

// The free tier's two offer dialogs: the offer shown before a free connect, and the
// comparison of the free plan with the paid plans.
//
//   FreePreConnectOfferDialog::create({.limits = caps.limits, .onPersonal = buy, .onShared = share,
//                                      .onContinueFree = connect, .sharedFirst = true})
//   co_await showFreeComparePlansDialog(context, caps.limits, personal, shared);

#include <functional>
#include <optional>
#include <string>

#include "app/models/free_tier/free_vpn_capabilities.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct FreePreConnectOfferDialogProps {
  toolkit::ui::KeyRef key;
  std::optional<FreeVpnLimits> limits;
  std::function<void()> onPersonal;
  std::function<void()> onShared;
  std::function<void()> onContinueFree;
  // The shared offer is the filled button (else the personal one is).
  bool sharedFirst = false;
};

// At most 440 wide: the badge, title and body ("days" = the period, 30 without limits;
// "rate" = the free rate, 10 without limits), the two offer buttons and the continue-free
// text button.
class FreePreConnectOfferDialog final
    : public toolkit::ui::PropsWidget<FreePreConnectOfferDialog, toolkit::ui::StatelessWidget,
                                      FreePreConnectOfferDialogProps> {
 public:
  static constexpr const char* kKey = "free-pre-connect-offer-dialog";
  static constexpr const char* kSharedKey = "free-pre-offer-shared";
  static constexpr const char* kPersonalKey = "free-pre-offer-personal";
  static constexpr const char* kContinueKey = "free-pre-offer-continue";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct FreeTariffComparisonProps {
  toolkit::ui::KeyRef key;
  std::optional<FreeVpnLimits> limits;
  // The paid plans' monthly price texts, when known.
  std::optional<std::string> sharedPrice;
  std::optional<std::string> personalPrice;
  // Off where a title above already names the comparison (the compare dialog).
  bool titled = true;
};

// The free, shared and personal plans side by side under "free_compare_title" (the rows of
// freeTariffRows): a table with a heading row from 440 wide, else per row its label over the
// three cells in equal thirds.
class FreeTariffComparison final
    : public toolkit::ui::PropsWidget<FreeTariffComparison, toolkit::ui::StatelessWidget, FreeTariffComparisonProps> {
 public:
  static constexpr const char* kKey = "free-compare";
  static constexpr double kTableWidth = 440;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct FreeComparePlansDialogProps {
  toolkit::ui::KeyRef key;
  std::optional<FreeVpnLimits> limits;
  std::function<void()> onShared;
  std::function<void()> onPersonal;
};

// At most 480 wide, scrolling: the title with a close button, the comparison, filled
// personal and outlined shared offers.
class FreeComparePlansDialog final
    : public toolkit::ui::PropsWidget<FreeComparePlansDialog, toolkit::ui::StatelessWidget,
                                      FreeComparePlansDialogProps> {
 public:
  static constexpr const char* kKey = "free-compare-plans-dialog";
  static constexpr const char* kCloseKey = "free-compare-dialog-close";
  static constexpr const char* kPersonalKey = "free-compare-dialog-personal";
  static constexpr const char* kSharedKey = "free-compare-dialog-shared";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// Shows the compare dialog; each offer closes it first, then runs the given action.
// Completes when the dialog has closed.
toolkit::async::Future<void> showFreeComparePlansDialog(toolkit::ui::BuildContext& context,
                                                        std::optional<FreeVpnLimits> limits,
                                                        std::function<void()> onPersonal,
                                                        std::function<void()> onShared);

}  // namespace korvel::app
