#include "app/features/nopay/engine/switches/nopay_switch_sender.h"

#include <exception>
#include <optional>
#include <utility>

#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;

async::Task<NopaySwitchResult> sendTask(std::shared_ptr<const NopaySwitchSender::Parts> parts,
                                        NopaySwitchRequest request, std::string place) {
  std::optional<NopayError> retryable;
  try {
    co_return co_await parts->send(request, kNopaySwitchTimeout);
  } catch (const NopayError& error) {
    if (error.isSwitchTooSoon()) {
      if (parts->onWait) parts->onWait(nopaySwitchWaitFor(error), place);
      throw;
    }
    if (error.code() != NopayErrorCode::timeout && error.code() != NopayErrorCode::network) throw;
    retryable = error;
  }
  nopayRecordError(parts->sink, place, wireName(retryable->code()), "retry_without_tunnel");
  if (parts->stopTunnel) {
    try {
      co_await parts->stopTunnel();
    } catch (...) {
      // The retry is worth making whether or not the tunnel went down cleanly.
    }
  }
  co_return co_await parts->send(request, kNopaySwitchRetryTimeout);
}

}  // namespace

async::Future<NopaySwitchResult> NopaySwitchSender::send(NopaySwitchRequest request, std::string place) const {
  return sendTask(_parts, std::move(request), std::move(place));
}

}  // namespace korvel::app
