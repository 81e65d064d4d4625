/*
 * Serialises access to the pending token by chaining each read or write to the future in _last,
 * then making itself the new tail before the call returns.
 */
#include "app/features/business/business_links.h"

#include "app/utils/failure_of.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

// The first caller finds no valid future and goes straight on. A failed turn is absorbed here, so
// it does not fail those queued behind it.
toolkit::async::Task<> afterTurn(toolkit::async::Future<void> previous) {
  if (previous.valid()) (void)co_await failureOf(std::move(previous));
}

toolkit::async::Task<std::optional<std::string>> readAfter(toolkit::async::Future<void> turn) {
  co_await turn;
  co_return BusinessLinks::instance().pendingToken.value();
}

toolkit::async::Task<> writeAfter(toolkit::async::Future<void> turn, std::optional<std::string> token) {
  co_await turn;
  // An empty token becomes none, so listeners meet a single form of "nothing pending".
  if (token && token->empty()) token.reset();
  BusinessLinks::instance().pendingToken.setValue(std::move(token));
}

}  // namespace

BusinessLinks& BusinessLinks::instance() {
  static auto* links = new BusinessLinks;  // never freed: listeners may outlive static destruction
  return *links;
}

toolkit::async::Future<std::optional<std::string>> BusinessLinks::pending() {
  toolkit::async::Future<std::optional<std::string>> read = readAfter(afterTurn(_last).future()).future();
  // The queue needs only the moment the read ends, so its value is dropped for the tail while the
  // caller keeps the full future.
  _last = read.then([](const std::optional<std::string>&) {});
  return read;
}

toolkit::async::Future<void> BusinessLinks::setPending(std::optional<std::string> token) {
  _last = writeAfter(afterTurn(_last).future(), std::move(token)).future();
  return _last;
}

}  // namespace korvel::app
