#pragma once

// Binds the public address from which the app reaches the backend to the account's smart
// DNS: POST "/smartdns/bind" without a body (the backend takes the address from the request),
// with the bearer token while signed in and "Accept: application/json". A 401 is not
// refreshed: it is read like any refusal.
//
//   DataOrFailure<json::Json> bound = co_await bindSmartDns();
//   std::string ip = smartDnsBoundAddress(*bound.data());
//
// Success: a 200 answer whose body is an object and whose "status" (trimmed, any case) is
// not "error": its "data" object, else the whole body. Everything else is mapSmartDnsError of
// the body: the three known codes ("smartdns_not_public", "smartdns_no_subscription",
// "smartdns_no_client_addr") show their own texts; otherwise the reply's message, else
// "unexpected_error", with the reply's code when it has one. Every failure is recorded.

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

toolkit::async::Task<DataOrFailure<json::Json>> bindSmartDns();

// The failure of a bind answer's body (any value; null without an answer). The code is the
// first of "code" and "error_code" of the body, then of its "data" object, that is present.
DataOrFailure<json::Json> mapSmartDnsError(const json::Json& body);

// The same failure's parts, unrecorded.
CallFailure smartDnsRefusal(const json::Json& body);

}  // namespace korvel::app
