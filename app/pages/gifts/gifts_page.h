#pragma once

// Implemented in hub/gifts_page.cpp: this folder holds only the pages' declarations, which their
// openers (the shell, the settings page, the home gift button) include, and nothing that
// includes back into them.
//
// GiftsPage (route "Gifts Page", key "gifts-page"): the gifts hub. It offers to buy a gift
// ("gift-hub-buy", or why gifts cannot be bought now: "gift-purchase-availability", with
// "gift-catalog-retry" when the catalogue could not be read), to open a typed gift code
// ("gift-code-input", "gift-code-open") and, signed in, lists the gifts bought ("gift-row-<id>",
// unpaid ones with pay and delete) to open, pay or delete them. It loads again whenever the
// signed-in account changes and after every screen it opened (but the redeem page) closes;
// only the newest load for the current account is applied. The settings page and the home gift
// button push it as a page of its own.
//
//   MyNavigator::pushToRight(context, GiftsPage::kRouteName, GiftsPage::create({.pushed = true}));

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct GiftsPageProps {
  toolkit::ui::KeyRef key;
  // Opened as a page of its own (rather than a tab).
  bool pushed = false;
};

class GiftsPage final : public toolkit::ui::PropsWidget<GiftsPage, toolkit::ui::StatefulWidget, GiftsPageProps> {
 public:
  static constexpr const char* kRouteName = "Gifts Page";
  static constexpr double kWideLayout = 900;
  static constexpr const char* kPageKey = "gifts-page";
  static constexpr const char* kBuyKey = "gift-hub-buy";
  static constexpr const char* kRetryKey = "gift-catalog-retry";
  static constexpr const char* kAvailabilityKey = "gift-purchase-availability";
  static constexpr const char* kCodeInputKey = "gift-code-input";
  static constexpr const char* kCodeOpenKey = "gift-code-open";
  static constexpr const char* kListErrorKey = "gift-list-error";
  static std::string rowKey(long long id) { return "gift-row-" + std::to_string(id); }

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
