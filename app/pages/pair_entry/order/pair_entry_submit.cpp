/*
 * Carries out a press of the pay button as a coroutine, one for a free entry and one for a paid
 * one. Both hold only a weak pointer to the page state while they wait, then take it back through
 * mountedPage and check current() before they touch the page.
 */
#include "app/pages/pair_entry/order/pair_entry_submit.h"

#include <any>
#include <optional>
#include <utility>

#include "app/pages/pair_entry/order/pair_entry_order.h"
#include "app/services/checkout/free_entry/free_entry_order.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

void closeWithTrue(PairEntryChoiceState& page) { ui::Navigator::of(page.context()).pop(std::any(true)); }

Task<> orderFree(std::shared_ptr<PairEntryChoiceState> page) {
  // While busy is set _canPay() is false, so another press starts no second order.
  page->setState([&] {
    page->busy = true;
    page->error.reset();
  });
  const std::weak_ptr<ui::StateBase> weak = page;
  const std::int64_t exit = page->options().exitServiceId;
  const std::string operationId = page->operationId;
  // Dropping the strong pointer keeps this coroutine from holding the page state alive during the
  // request; the exit and operation id were copied out first.
  page.reset();
  Task<DataOrFailure<EntryOrderResult>> ordering =
      orderFreeEntry(std::to_string(exit), json::Json{{"operation_id", operationId}});
  const DataOrFailure<EntryOrderResult> answer = co_await ordering;
  page = PairEntryChoiceState::mountedPage(weak);
  if (!page || !page->current()) co_return;
  const std::optional<EntryOrderResult>& result = answer.data();
  if (answer.isSuccess() && result && result->isFree()) {
    page.reset();
    Future<void> reading = PairEntryWatch::instance().refresh(exit, true);
    co_await reading;
    page = PairEntryChoiceState::mountedPage(weak);
    // Stays busy: the entry was granted, nothing more to order here.
    if (page && page->current()) closeWithTrue(*page);
    co_return;
  }
  // A failed call passes no result and so gets the general text; a successful answer that is not a
  // free grant lands here too, with its code and reason.
  const std::string message = pairEntryOrderError(answer.isSuccess() ? result : std::nullopt,
                                                  ui::Localizations::of(page->context()));
  page->setState([&] {
    page->busy = false;
    page->error = message;
  });
}

Task<> orderPaid(std::shared_ptr<PairEntryChoiceState> page, EntryOption option, std::optional<std::string> region) {
  SubscriptionPageProps props = pairEntryOrderProps(page->options(), option, region);
  props.accountScope = page->accountScope();
  props.isCurrent = page->isCurrentTest();
  const std::weak_ptr<ui::StateBase> weak = page;
  Future<std::optional<bool>> closed = MyNavigator::pushToRight<bool>(page->context(), SubscriptionPage::kRouteName,
                                                                      SubscriptionPage::create(std::move(props)));
  page.reset();
  const std::optional<bool> placed = co_await closed;
  page = PairEntryChoiceState::mountedPage(weak);
  // A subscription page that closed without a value leaves placed empty, which does not equal
  // true, so the choice page stays open.
  if (placed == true && page && page->current()) closeWithTrue(*page);
}

}  // namespace

void pairEntrySubmit(std::shared_ptr<PairEntryChoiceState> page) {
  if (!page || !page->_canPay()) return;
  // The option and region are read before the page pointer is moved away. _canPay() has already
  // found an option, so the dereference below has a value.
  const std::optional<EntryOption> option = page->_option();
  if (page->_kind == EntryKind::free) {
    orderFree(std::move(page)).ignore();
    return;
  }
  std::optional<std::string> region = page->_region();
  orderPaid(std::move(page), *option, std::move(region)).ignore();
}

}  // namespace korvel::app
