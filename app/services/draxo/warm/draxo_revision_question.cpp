/*
 * Forwards a revision question to DraxoEndpoints and repacks the reply: the coroutine awaits the
 * endpoint's future, copies the status and moves the data into a DraxoRevisionAnswer, whose future
 * askDraxoRevision hands to the caller.
 */
#include "app/services/draxo/warm/draxo_revision_question.h"

#include "app/services/draxo/endpoints/draxo_endpoints.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

toolkit::async::Task<DraxoRevisionAnswer> ask(std::string serviceId, std::string deviceId) {
  toolkit::async::Future<DraxoRevision> asking = DraxoEndpoints::draxoRevision(std::move(serviceId), std::move(deviceId));
  DraxoRevision answer = co_await asking;
  co_return DraxoRevisionAnswer{answer.status, std::move(answer.data)};
}

}  // namespace

toolkit::async::Future<DraxoRevisionAnswer> askDraxoRevision(std::string serviceId, std::string deviceId) {
  return ask(std::move(serviceId), std::move(deviceId)).future();
}

}  // namespace korvel::app
