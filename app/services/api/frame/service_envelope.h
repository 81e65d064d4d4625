#pragma once

// The backend's envelope around a service call's answer: success is HTTP 200 exactly, a
// body that is an object, "status" equal to "success" and a "data" of the shape the call
// expects. Any other answer is a recorded failure whose text is the body's "message" (the
// translated "unexpected_error" without one) and, where the call reads one, whose code is
// the body's "code" or "error_code".
//
//   DataOrFailure<json::Json> data = readServiceEnvelope(response, {.expect = EnvelopeData::list});
//   if (!data.isSuccess()) co_return data.failureAs<std::vector<Rule>>();

#include <optional>
#include <string>

#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "platform/toolkit/http/response.h"

namespace korvel::app {

enum class EnvelopeData { object, list, any };
// Where a call reads the failure code of its answers from; none: it reads none.
enum class FailureCodeFrom { none, code, errorCode };

struct EnvelopeRules {
  EnvelopeData expect = EnvelopeData::object;
  FailureCodeFrom codeFrom = FailureCodeFrom::none;
};

// The envelope's "data", or the failure of an answer that is not a success.
DataOrFailure<json::Json> readServiceEnvelope(const toolkit::http::Response& response, EnvelopeRules rules = {});

// The envelope's "data" of a success, or null; records nothing (for calls whose failures
// take texts of their own).
const json::Json* successData(const toolkit::http::Response& response, EnvelopeData expect);

// The failure code of a body by the rule: its "code" or "error_code" when that is a
// non-empty text; none otherwise.
std::optional<std::string> envelopeFailureCode(const json::Json& body, FailureCodeFrom from);

}  // namespace korvel::app
