#include "app/pages/settings/korvel_awg_params/korvel_awg_apply_confirm.h"

#include <utility>

#include "app/pages/settings/korvel_awg_params/korvel_awg_form.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

Task<DataOrFailure<KorvelAWGParams>> readOnce(KorvelAWGParamsLoad load, std::string serviceId) {
  try {
    Task<DataOrFailure<KorvelAWGParams>> reading = load(std::move(serviceId));
    co_return co_await reading;
  } catch (const std::exception& e) {
    co_return DataOrFailure<KorvelAWGParams>::failure(e.what(), std::current_exception());
  }
}

}  // namespace

Task<std::optional<KorvelAWGParams>> confirmAWGApplied(AWGApplyWait wait) {
  const auto wanted = [&wait] { return !wait.stillWanted || wait.stillWanted(); };
  bool seenApplying = false;
  for (int poll = 1; poll <= wait.polls; ++poll) {
    Task<DataOrFailure<KorvelAWGParams>> reading = readOnce(wait.load, wait.serviceId);
    const DataOrFailure<KorvelAWGParams> answer = co_await reading;
    if (!wanted()) co_return std::nullopt;
    if (const std::optional<KorvelAWGParams>& read = answer.data()) {
      const bool equal = sameAWGNumbers(*read, wait.sent);
      if (equal && !read->korvelAwgApplying && read->korvelAwgActive.value_or(true)) co_return *read;
      if (read->korvelAwgApplying) seenApplying = true;
      // Applied, yet not active: the server does not use the values it was given.
      if (equal && seenApplying && !read->korvelAwgApplying) co_return std::nullopt;
    }
    if (poll < wait.polls) {
      const Future<void> paused = toolkit::async::delay(wait.pause);
      co_await paused;
      if (!wanted()) co_return std::nullopt;
    }
  }
  co_return std::nullopt;
}

}  // namespace korvel::app
