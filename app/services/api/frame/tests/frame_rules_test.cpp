// The request frame's pure rules: which ids may stand in a path, what a log line keeps of a
// text, and which answers are a success of the envelope.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/frame/service_envelope.h"
#include "app/services/api/my_api.h"

namespace korvel::app {
namespace {

TEST(IdPathSegmentTest, OnlyIdsThatStayOneSegmentGoIntoAPath) {
  struct Case {
    std::string id;
    std::optional<std::string> unchanged;
    std::optional<std::string> encoded;
  };
  const std::vector<Case> cases = {
      {"42", "42", "42"},
      {"1001", "1001", "1001"},
      {"free:saved", "free:saved", "free%3Asaved"},
      {"", std::nullopt, std::nullopt},
      {"..", std::nullopt, std::nullopt},
      {".", std::nullopt, std::nullopt},
      {"a..b", std::nullopt, "a..b"},
      {"../account", std::nullopt, "..%2Faccount"},
      {"42/restart", std::nullopt, "42%2Frestart"},
      {"42?x=1", std::nullopt, "42%3Fx%3D1"},
      {"42#f", std::nullopt, "42%23f"},
      {"4%2F2", std::nullopt, "4%252F2"},
      {"a\\b", std::nullopt, "a%5Cb"},
      {"a b", std::nullopt, "a%20b"},
      {std::string("4\n2"), std::nullopt, "4%0A2"},
      {std::string("4\x7f"), std::nullopt, "4%7F"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(idPathSegment(c.id), c.unchanged) << c.id;
    EXPECT_EQ(idPathSegment(c.id, IdSegment::encoded), c.encoded) << c.id;
  }
  EXPECT_EQ(servicePath("42", "/entry-cities"), std::optional<std::string>("/services/42/entry-cities"));
  EXPECT_EQ(servicePath("../42", "/entry-cities"), std::nullopt);
  EXPECT_EQ(invalidIdMessage("service_id"), "service_id is invalid");
}

TEST(LogRedactionTest, NoBodyTokenOrLinkReachesALineWhole) {
  struct Case {
    std::string text;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"HTTP 503", "HTTP 503"},
      {"GET https://api.korvelvpn.test/share/claim?code=A1B2C3#x", "GET https://api.korvelvpn.test/share/claim?<redacted>"},
      {R"({"token":"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl"})", R"({"token":"<redacted>"})"},
      {"Authorization: Bearer abc.def", "Authorization: Bearer <redacted>"},
      {"sent to a@b.test", "sent to <email>"},
  };
  for (const Case& c : cases) EXPECT_EQ(redactedForLog(c.text), c.logged) << c.text;
  const std::string longBody(5000, '{');
  EXPECT_LE(redactedForLog(longBody).size(), kLogTextBytes + 32) << "a body is cut to a line";
}

TEST(ServiceEnvelopeTest, OnlyA200SuccessWithDataOfTheExpectedShapeIsData) {
  struct Case {
    int status;
    std::string body;
    EnvelopeData expect;
    bool success;
    std::string message;  // on failure
  };
  const std::vector<Case> cases = {
      {200, R"({"status":"success","data":{"a":1}})", EnvelopeData::object, true, ""},
      {200, R"({"status":"success","data":[1]})", EnvelopeData::list, true, ""},
      {200, R"({"status":"success","data":[1]})", EnvelopeData::object, false, "unexpected_error"},
      {201, R"({"status":"success","data":{},"message":"Created"})", EnvelopeData::object, false, "Created"},
      {201, R"({"status":"success","data":{}})", EnvelopeData::object, false, "unexpected_error"},
      {200, R"({"status":"error","message":"Busy","data":{}})", EnvelopeData::object, false, "Busy"},
      {200, R"([1,2])", EnvelopeData::any, false, "unexpected_error"},
      {200, R"({"status":"success"})", EnvelopeData::any, false, "unexpected_error"},
  };
  for (const Case& c : cases) {
    toolkit::http::Response response;
    response.statusCode = c.status;
    response.data = json::Json::parse(c.body);
    DataOrFailure<json::Json> read = readServiceEnvelope(response, {.expect = c.expect});
    EXPECT_EQ(read.isSuccess(), c.success) << c.body;
    const std::string expected = c.message == "unexpected_error" ? MyAPI::tr(c.message) : c.message;
    if (!c.success) {
      EXPECT_EQ(read.message(), std::optional<std::string>(expected)) << c.body;
    }
  }
  toolkit::http::Response refused;
  refused.statusCode = 409;
  refused.data = json::Json::parse(R"({"status":"error","message":"Later","code":"cooldown","error_code":"busy"})");
  EXPECT_EQ(readServiceEnvelope(refused, {.codeFrom = FailureCodeFrom::code}).code(), std::optional<std::string>("cooldown"));
  EXPECT_EQ(readServiceEnvelope(refused, {.codeFrom = FailureCodeFrom::errorCode}).code(), std::optional<std::string>("busy"));
  EXPECT_EQ(readServiceEnvelope(refused).code(), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
