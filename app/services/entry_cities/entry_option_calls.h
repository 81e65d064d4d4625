#pragma once

// The paired entry offered for an exit service, the confirmation of an entry switch, and
// the move of a queued service to another region. Each reads every HTTP status itself.
//
//   DataOrFailure<EntryOptions> options = co_await getEntryOptions("42");
//   if (options.code() == "exit_not_eligible") ...   // no paired entry for this exit: not an error
//   DataOrFailure<bool> confirmed = co_await confirmPairEntrySwitch("42", 7);
//   DataOrFailure<> moved = co_await switchQueuedServiceRegion("42");

#include <cstdint>
#include <string>

#include "app/models/entry_options.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// GET "/services/<id>/entry-options". An exit that may have no paired entry ("code"
// "exit_not_eligible", or any 422) is an unrecorded failure with that code.
toolkit::async::Task<DataOrFailure<EntryOptions>> getEntryOptions(std::string serviceId);

// POST "/services/<id>/entry-switch/confirm" with {"switch_id": id, "device_id": ""}; true
// only for a 200 whose "status" is "ok".
toolkit::async::Task<DataOrFailure<bool>> confirmPairEntrySwitch(std::string serviceId, std::int64_t switchId);

// POST "/v1/services/<id>/switch-queued-region" without a body; on a 2xx the services are
// read again (so the services cache sees the move) before it succeeds. Signed out: the
// translated "session_expired_sign_in_again", nothing sent.
toolkit::async::Task<DataOrFailure<>> switchQueuedServiceRegion(std::string serviceId);

}  // namespace korvel::app
