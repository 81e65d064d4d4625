/*
 * Loads the transaction history once for each page state and shows one of four bodies, chosen from
 * the optional `_history`: still loading, failed, empty or a list. `initState` starts the load,
 * and the answer is stored inside `setState`, so building only reads. The app bar with its back
 * button stands above the body in all four cases, so the page can be left while the load runs.
 * List items are made on demand from a copy of the transactions that the item builder owns.
 */
#include "app/features/assistant/transactions/zel_transactions_page.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/checkout/transactions/transaction_history_call.h"
#include "app/services/notifications/scope/notice_origin.h"
#include "app/widgets/buttons.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/styled_text.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/surfaces/surfaces.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Shows the transaction's own strings without translating or formatting them: an amount "9.99"
// with the currency "USD" reads "9.99 USD". The key carries the id, so an entry with the id "17"
// is found as "zel_transaction_17".
ui::WidgetPtr entry(const Transaction& t) {
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 10}),
       .child = ui::Column::create(
           {.key = key("zel_transaction_" + t.id),
            .crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {styledText(t.amount + " " + t.currency, KorvelPalette::white, 16, ui::FontWeight::w600),
                         ui::SizedBox::create({.height = 4}),
                         styledText(t.dateAdded, KorvelPalette::caption, 13),
                         styledText(t.type + ZelTransactionsPage::kSeparator + t.status, KorvelPalette::caption, 13)}})});
}

class ZelTransactionsPageState final : public ui::State<ZelTransactionsPage> {
 public:
  using Weak = std::weak_ptr<ZelTransactionsPageState>;

  void initState() override {
    // Captured before the load starts, so the failure text built after the answer carries the
    // origin of the page's opening.
    _origin = NoticeOrigin::capture();
    // `shared_from_this` needs a shared pointer that already owns the state; the `make_shared` in
    // `createState` provides it.
    _load(std::static_pointer_cast<ZelTransactionsPageState>(shared_from_this())).ignore();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const auto& t = ui::Localizations::of(context);
    // The back button's callback ends up in the tree this state builds, so it holds the state
    // weakly and checks `mounted` before using its context.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    return PrimaryBackground::create(
        {.child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {KorvelAppBar::create({.automaticallyImplyLeading = false,
                                                 .leading = PrimaryIconButton::create({.key = key(ZelTransactionsPage::kBackKey),
                                                                                       .icon = ui::Icons::arrowBack,
                                                                                       .onPressed = [weak] {
                                                                                         auto me = weak.lock();
                                                                                         if (me && me->mounted()) {
                                                                                           ui::Navigator::of(me->context()).maybePop();
                                                                                         }
                                                                                       }}),
                                                 .title = AppBarTitleText::create({.text = t.tr("zel_prompt_payments")})}),
                           ui::Expanded::create({.child = body(t)})}})});
  }

 private:
  ui::WidgetPtr body(const toolkit::l10n::Localizations& t) {
    // The tests below build on each other: `_history` may be dereferenced only after this one, and
    // its data only after `isSuccess`.
    if (!_history) {
      return ui::Center::create({.key = key(ZelTransactionsPage::kLoadingKey), .child = PrimaryLoading::create({.side = 30})});
    }
    if (!_history->isSuccess()) {
      return ui::Center::create({.key = key(ZelTransactionsPage::kFailedKey),
                                 .child = BodySimpleText::create({.text = t.tr("zel_unavailable"),
                                                                  .noticeReason = "zel_unavailable",
                                                                  .noticeOrigin = _origin})});
    }
    const std::vector<Transaction>& list = *_history->data();
    if (list.empty()) {
      return ui::Center::create({.key = key(ZelTransactionsPage::kEmptyKey),
                                 .child = BodySimpleText::create({.text = t.tr("zel_no_transactions")})});
    }
    // The builder shares ownership of this copy, so it can be called later without depending on
    // `_history` or on the state being alive. Each build of the list makes a new copy.
    auto items = std::make_shared<const std::vector<Transaction>>(list);
    return ui::ListView::create({.key = key(ZelTransactionsPage::kListKey),
                                 .padding = ui::EdgeInsets::fromLTRB(4, 4, 4, 24),
                                 .itemCount = static_cast<int>(items->size() * 2 - 1),
                                 .itemBuilder = [items](ui::BuildContext&, int index) -> ui::WidgetPtr {
                                   if (index % 2 == 1) return ui::Divider::create({.height = 1, .indent = 16, .endIndent = 16});
                                   // Even indices are entries: with 5 items, 0, 2 and 4 give
                                   // entries 0, 1 and 2, while 1 and 3 are dividers.
                                   return entry((*items)[static_cast<std::size_t>(index / 2)]);
                                 }});
  }

  static async::Task<> _load(std::shared_ptr<ZelTransactionsPageState> page) {
    Weak weak = page;
    // Released before the wait, because the parameter lives in the coroutine's frame and would
    // otherwise keep a closed page's state alive until the answer came.
    page.reset();
    DataOrFailure<std::vector<Transaction>> history = co_await getTransactionHistory();
    auto me = weak.lock();
    if (!me || !me->mounted()) co_return;
    // Success and failure are stored alike; `body` tells them apart.
    me->setState([&] { me->_history = std::move(history); });
  }

  // Empty means the load has not answered yet. It is set once and not cleared, so the page does
  // not return to its loading body.
  std::optional<DataOrFailure<std::vector<Transaction>>> _history;
  std::optional<NoticeOrigin> _origin;
};

}  // namespace

std::shared_ptr<ui::StateBase> ZelTransactionsPage::createState() const {
  return std::make_shared<ZelTransactionsPageState>();
}

}  // namespace korvel::app
