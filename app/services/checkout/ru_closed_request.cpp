/*
 * Runs a request, asks the user when the answer says the location is closed, and repeats the
 * request if they accept. The flow is one coroutine that owns its callbacks by value and holds the
 * page weakly, so it can outlast the page.
 */
#include "app/services/checkout/ru_closed_request.h"

#include <any>
#include <utility>

#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

toolkit::async::Task<RuClosedOutcome> asking(std::weak_ptr<ui::StateBase> page, RuClosedRequest request,
                                             RuClosedAsk ask, RuClosedOptions options) {
  toolkit::async::Future<DataOrFailure<>> first = request(false);
  DataOrFailure<> answer = co_await first;
  const std::any* details = answer.isSuccess() ? nullptr : &answer.details();
  // The pointer form of any_cast gives null when the details hold another type, so such an answer
  // passes through as an ordinary result. The pointer looks into answer, which must stay unmoved
  // while closed is in use.
  const RuClosedAnswer* closed =
      answer.code() == RuClosedAnswer::kCode && details != nullptr ? std::any_cast<RuClosedAnswer>(details) : nullptr;
  if (closed == nullptr) co_return RuClosedOutcome{.result = std::move(answer)};
  std::shared_ptr<ui::StateBase> live = page.lock();
  if (!live || !live->mounted()) co_return RuClosedOutcome{};

  toolkit::async::Future<std::optional<RuClosedChoice>> choosing =
      ask(live->context(), *closed, options.alternativesSelectable);
  // Drops the strong reference before suspending, so a pending question does not keep the page's
  // state alive.
  live.reset();
  const std::optional<RuClosedChoice> choice = co_await choosing;
  if (!choice) co_return RuClosedOutcome{};
  // Acceptance is checked first, so it wins if a choice also carries an alternative.
  if (choice->acceptClosed) {
    toolkit::async::Future<DataOrFailure<>> accepted = request(true);
    DataOrFailure<> result = co_await accepted;
    co_return RuClosedOutcome{.result = std::move(result)};
  }
  if (choice->alternative) co_return RuClosedOutcome{.alternative = choice->alternative};
  co_return RuClosedOutcome{};
}

}  // namespace

toolkit::async::Future<RuClosedOutcome> requestAskingRuClosed(std::weak_ptr<ui::StateBase> page, RuClosedRequest request,
                                                              RuClosedAsk ask, RuClosedOptions options) {
  toolkit::async::Task<RuClosedOutcome> flow = asking(std::move(page), std::move(request), std::move(ask), options);
  return flow.future();
}

}  // namespace korvel::app
