#pragma once

// ZelTransactionsPage: the account's payments, as the assistant opens them (its screen
// "transactions"). The history is asked for once, when the page is first built; a progress
// indicator shows meanwhile, then the list (amount and currency, the date added, the type
// and the status), "zel_no_transactions" for an empty history, or "zel_unavailable" for a
// failure (no retry: the page is opened again for that).
//
//   openZelScreen(ZelTransactionsPage::kScreenName);
//   navigator.push(route(ZelTransactionsPage::create({})));

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ZelTransactionsPageProps {
  toolkit::ui::KeyRef key;
};

class ZelTransactionsPage final
    : public toolkit::ui::PropsWidget<ZelTransactionsPage, toolkit::ui::StatefulWidget, ZelTransactionsPageProps> {
 public:
  static constexpr const char* kScreenName = "transactions";
  static constexpr const char* kLoadingKey = "zel_transactions_loading";
  static constexpr const char* kFailedKey = "zel_transactions_failed";
  static constexpr const char* kEmptyKey = "zel_transactions_empty";
  static constexpr const char* kListKey = "zel_transactions_list";
  static constexpr const char* kBackKey = "zel_transactions_back";

  // " · ": between the type and the status of an entry.
  static constexpr const char* kSeparator = " \u00B7 ";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
