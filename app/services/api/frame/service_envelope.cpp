#include "app/services/api/frame/service_envelope.h"

#include "app/services/api/api_reply.h"
#include "app/services/api/my_api.h"

namespace korvel::app {

namespace {

bool shapeMatches(const json::Json& data, EnvelopeData expect) {
  switch (expect) {
    case EnvelopeData::object:
      return data.is_object();
    case EnvelopeData::list:
      return data.is_array();
    case EnvelopeData::any:
      return !data.is_null();
  }
  return false;
}

}  // namespace

const json::Json* successData(const toolkit::http::Response& response, EnvelopeData expect) {
  const json::Json& body = response.data;
  if (response.statusCode != 200 || !body.is_object()) return nullptr;
  auto status = body.find("status");
  auto data = body.find("data");
  if (status == body.end() || *status != "success" || data == body.end() || !shapeMatches(*data, expect)) return nullptr;
  return &*data;
}

std::optional<std::string> envelopeFailureCode(const json::Json& body, FailureCodeFrom from) {
  if (from == FailureCodeFrom::none || !body.is_object()) return std::nullopt;
  return api_reply::nonEmptyText(body, from == FailureCodeFrom::code ? "code" : "error_code");
}

DataOrFailure<json::Json> readServiceEnvelope(const toolkit::http::Response& response, EnvelopeRules rules) {
  const json::Json& body = response.data;
  if (response.statusCode == 200 && body.is_object()) {
    auto status = body.find("status");
    auto data = body.find("data");
    if (status != body.end() && *status == "success" && data != body.end() && shapeMatches(*data, rules.expect)) {
      return DataOrFailure<json::Json>::data(*data);
    }
  }
  std::string message = api_reply::message(body).value_or(MyAPI::tr("unexpected_error"));
  return DataOrFailure<json::Json>::failure(std::move(message), nullptr, envelopeFailureCode(body, rules.codeFrom));
}

}  // namespace korvel::app
