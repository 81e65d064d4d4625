/*
 * Keeps one process-wide handler and passes purchase entries to it, turning a missing, throwing or
 * failing handler into the answer false, so an entry gets a plain yes or no and never an error.
 */
#include "app/features/nopay/checkout/keep/nopay_test_cart_link.h"

#include <utility>

namespace korvel::app {

namespace async = toolkit::async;

namespace {

NopayTestCartLink::Handler& registered() {
  static NopayTestCartLink::Handler handler;
  return handler;
}

}  // namespace

void NopayTestCartLink::setHandler(Handler handler) { registered() = std::move(handler); }

bool NopayTestCartLink::hasHandler() { return static_cast<bool>(registered()); }

async::Future<bool> NopayTestCartLink::open(std::function<async::Future<void>()> fallback, bool shared,
                                            std::string source) {
  // A copy, so the running handler stays alive even if it replaces the registered one.
  const Handler handler = registered();
  if (!handler) return async::makeReadyFuture(false);
  NopayTestCartRequest request{.source = std::move(source), .fallback = std::move(fallback), .shared = shared,
                               .trial = !shared};
  async::Future<bool> handled;
  try {
    handled = handler(std::move(request));
  } catch (...) {
    return async::makeReadyFuture(false);
  }
  // A failing handler leaves the entry to its caller.
  async::Completer<bool> answer;
  handled.onComplete([answer](const async::Future<bool>& done) {
    // hasError is tested first, so value is read only from a successful future.
    answer.complete(!done.hasError() && done.value());
  });
  return answer.future();
}

}  // namespace korvel::app
