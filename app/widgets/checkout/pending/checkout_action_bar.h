#pragma once

// CheckoutActionBar: the block pinned to the bottom of every checkout form, on a dark panel
// with a thin top border, inside the safe area except at the top: an optional breakdown of
// totals, a one-line summary of the selection with the amount to pay (large, with a note
// under it and a suffix after it), the main action, optional further actions and the legal
// links.
//
//   CheckoutActionBar::create({.summary = "12 months · Germany", .amount = "59.99 USD",
//                              .amountSuffix = "/ year", .primary = payButton});
//   CheckoutActionBar::create({.totals = {{"Before", "70.00 USD", CheckoutTotalKind::before},
//                                         {"Promo", "-10.00 USD", CheckoutTotalKind::discount},
//                                         {"Due today", "60.00 USD", CheckoutTotalKind::due}},
//                              .summary = summary, .primary = payButton});
//
// With totals the amount, its note and its suffix are not shown. checkoutColumnPadding
// centres the checkout column on wide windows: (width - 720) / 2 at each side beyond 752
// logical pixels, else 16.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

enum class CheckoutTotalKind { before, discount, due };

// "before", "discount", "due".
std::string_view checkoutTotalKindName(CheckoutTotalKind kind);

struct CheckoutTotalRow {
  std::string label;
  std::string amount;
  CheckoutTotalKind kind = CheckoutTotalKind::due;

  friend bool operator==(const CheckoutTotalRow&, const CheckoutTotalRow&) = default;
};

// One row of the breakdown (key "checkout-total-" + the kind's name): the label on the left
// on one line, the amount on the right; a due amount large and bold, a before amount struck
// through, a discount amount in the accent colour.
toolkit::ui::WidgetPtr checkoutTotalRow(const CheckoutTotalRow& row);

// The insets of the checkout column for a window `width` logical pixels wide.
toolkit::ui::EdgeInsets checkoutColumnPaddingFor(double width);
// The same for the window of `context`.
toolkit::ui::EdgeInsets checkoutColumnPadding(toolkit::ui::BuildContext& context);

struct CheckoutActionBarProps {
  toolkit::ui::KeyRef key;
  // The sides from checkoutColumnPadding instead of 16.
  bool centered = false;
  // A breakdown above the summary; replaces the amount.
  std::optional<std::vector<CheckoutTotalRow>> totals;
  std::string summary;
  // Shown only when non-empty and there are no totals.
  std::string amount;
  // After the amount, when non-empty.
  std::string amountSuffix;
  // Under the amount (key "checkout-amount-note"), when non-empty.
  std::optional<std::string> amountNote;
  toolkit::ui::WidgetPtr primary;
  toolkit::ui::WidgetPtr secondary;
  toolkit::ui::WidgetPtr extra;
  toolkit::ui::WidgetPtr links;
};

class CheckoutActionBar final
    : public toolkit::ui::PropsWidget<CheckoutActionBar, toolkit::ui::StatelessWidget, CheckoutActionBarProps> {
 public:
  static constexpr const char* kKey = "checkout-action-bar";
  static constexpr const char* kSummaryKey = "checkout-summary";
  static constexpr const char* kAmountKey = "checkout-amount";
  static constexpr const char* kAmountSuffixKey = "checkout-amount-suffix";
  static constexpr const char* kAmountNoteKey = "checkout-amount-note";
  static constexpr const char* kTotalKeyPrefix = "checkout-total-";
  static constexpr double kColumnWidth = 720;
  static constexpr double kWideWindow = 752;
  static constexpr double kSideInset = 16;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
