#pragma once

// orderFreeEntry: orders the free entry of a paired route for its exit service, POST
// "<base>/services/<exit id>/entry-free" with the caller's body ({"operation_id": ...}) as the
// account's request (scope captured when the call starts; every status is an answer, a 401
// still refreshes the token once and repeats).
//
//   DataOrFailure<EntryOrderResult> r = co_await orderFreeEntry("42", {{"operation_id", op}});
//   if (r.isSuccess() && r.data()->isFree()) ...   // granted; else its code or reason says why
//
// A body that is not an object, or an error status whose result reports the entry as
// granted, is the failure with the translated "unexpected_error". Any other answer is the
// result as data, also an error status with an error result. A failure of the send
// (transport, superseded account) keeps its text and its error as the cause.
//
// EntryOrderResult: {status, kind, entry_service_id, switch_id, state, code, message,
// reason} as texts; granted (isFree) when "status" is "ok" and there is no code.

#include <optional>
#include <string>

#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct EntryOrderResult {
  std::string status;
  std::optional<std::string> kind;
  std::optional<std::string> entryServiceId;
  std::optional<std::string> switchId;
  std::optional<std::string> state;
  std::optional<std::string> code;
  std::optional<std::string> message;
  std::optional<std::string> reason;

  bool isFree() const { return status == "ok" && !code; }
  bool isError() const { return !isFree(); }

  // Each member's text form, trimmed; blank and absent members read as none ("status" as "").
  static EntryOrderResult fromJson(const json::Json& body);
};

toolkit::async::Task<DataOrFailure<EntryOrderResult>> orderFreeEntry(std::string exitServiceId, json::Json body);

}  // namespace korvel::app
