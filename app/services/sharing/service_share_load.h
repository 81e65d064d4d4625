#pragma once

// getServiceShareLoad: how loaded a shared service is, for its owner. GET
// "/services/<id>/load" with the bearer token; after a 401 one refresh and one repeat.
// The record (ShareLoad::fromJson of "data") of an answer whose "status" is "success";
// every other outcome is the translated "unexpected_error". An empty id fails at once with
// "service_id is required", an id that may not stand in a path with "service_id is
// invalid"; neither sends anything.
//
//   DataOrFailure<ShareLoad> load = co_await getServiceShareLoad("42");

#include <cstddef>
#include <string>

#include "app/services/call_results/data_or_failure.h"
#include "app/models/share_load.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr std::size_t kShareLoadReplyBytes = 64 * 1024;

toolkit::async::Task<DataOrFailure<ShareLoad>> getServiceShareLoad(std::string serviceId);

}  // namespace korvel::app
