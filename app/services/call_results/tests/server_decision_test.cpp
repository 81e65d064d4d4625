/*
 * Checks how a failed API call is sorted into a decision of the server, a transient failure or no
 * answer at all. The first table reads the refusal reason from a body, the second classifies whole
 * exceptions built by answered() and unanswered(), and the status table ties both to
 * HttpStatusPolicy. A decision needs two things together, a status that may carry one and a known
 * reason, unless the caller's own extra test says yes first.
 */
#include "app/services/call_results/server_decision.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "lib/json/reader.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {
namespace {

using toolkit::http::FailureKind;
using toolkit::http::HttpException;
using toolkit::http::Response;

struct ReasonCase {
  const char* name;
  std::string body;
  // nullopt where the body gives no usable reason. Otherwise the expected text is in lower case
  // and trimmed, as reasonOf() returns it.
  std::optional<std::string> reason;
};

class ReasonOfTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ReasonOfTest, ReadsTheRefusalReason) {
  EXPECT_EQ(ServerDecision::reasonOf(GetParam().body), GetParam().reason);
  // The same body already decoded (as the HTTP layer decodes it) gives the same reason.
  const json::Result<json::Json> decoded = json::parse(GetParam().body);
  // Bodies that are not objects, or that the reader refuses, have no decoded form to compare, so
  // for them only the text overload is checked.
  if (decoded && decoded->is_object()) {
    EXPECT_EQ(ServerDecision::reasonOf(decoded.value()), GetParam().reason);
  }
}

// One character over the longest reason that is accepted; the SixtyFourIsKept case holds the other
// side of the limit.
const std::string k65(65, 'x');
// Nesting deeper than the bounded reader takes, as a hostile body would send it.
const std::string kTooDeep = std::string(json::kMaxNestingDepth + 1, '[') + std::string(json::kMaxNestingDepth + 1, ']');

// The top level is searched first, then `data`, then `error`. A value that is empty, too long or
// not text does not end the search: with 65 characters in error_code the reader goes on and finds
// "not_found". In the last case a valid reason stands before the deep nesting, yet the result is
// empty, since the body is refused as a whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReasonOfTest,
    ::testing::Values(
        ReasonCase{"TopLevelErrorCode", R"({"error_code":"REVOKED"})", "revoked"},
        ReasonCase{"DataReasonTrimmed", R"({"data":{"reason":"  Revoked  "}})", "revoked"},
        ReasonCase{"ErrorObject", R"({"error":{"reason_code":"Inactive"}})", "inactive"},
        ReasonCase{"TooLongIsPassedOver", R"({"error_code":")" + k65 + R"(","reason":"not_found"})", "not_found"},
        ReasonCase{"SixtyFourIsKept", R"({"reason":")" + std::string(64, 'y') + R"("})", std::string(64, 'y')},
        ReasonCase{"EmptyIsPassedOver", R"({"error_code":"","reason_code":"gone"})", "gone"},
        ReasonCase{"NonTextIsPassedOver", R"({"error_code":403,"reason":"inactive"})", "inactive"},
        ReasonCase{"TopLevelBeforeData", R"({"reason":"a","data":{"reason":"b"}})", "a"},
        ReasonCase{"DataBeforeError", R"({"data":{"reason":"b"},"error":{"reason":"c"}})", "b"},
        ReasonCase{"DataNotObject", R"({"data":"revoked","error":{"reason":"c"}})", "c"},
        ReasonCase{"NoReason", R"({"message":"forbidden"})", std::nullopt},
        ReasonCase{"NotJson", "<html>forbidden</html>", std::nullopt},
        ReasonCase{"JsonArray", R"(["revoked"])", std::nullopt},
        ReasonCase{"JsonText", R"("revoked")", std::nullopt},
        ReasonCase{"NestedPastTheReadersDepth", R"({"error_code":"revoked","x":)" + kTooDeep + "}", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

std::exception_ptr answered(int status, const std::string& body) {
  Response response;
  response.statusCode = status;
  response.body = body;
  // Exceptions are switched off here, so text such as "forbidden" gives a discarded value instead
  // of throwing.
  response.data = json::Json::parse(body, nullptr, false);
  // Has to be read before the next line replaces the discarded value with the body as a JSON
  // string, which would no longer look like a failed parse.
  response.decodedAsJson = !response.data.is_discarded();
  if (!response.decodedAsJson) response.data = body;
  return std::make_exception_ptr(HttpException::badStatus(std::move(response)));
}

std::exception_ptr unanswered(FailureKind kind) {
  // There is no request and no response, so the kind is all that classify() can go by.
  return std::make_exception_ptr(HttpException(kind, nullptr, "no answer"));
}

struct ClassifyCase {
  const char* name;
  std::exception_ptr error;
  ApiFailureKind kind;
};

class ClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyTest, MapsTheFailure) {
  EXPECT_EQ(ServerDecision::classify(GetParam().error), GetParam().kind);
  // isDecision() has to agree with classify() in every case, so the two cannot drift apart.
  EXPECT_EQ(ServerDecision::isDecision(GetParam().error), GetParam().kind == ApiFailureKind::decision);
}

// Here `transient` covers every answer that is not a decision, so a 302, a missing status and a
// 403 with the unknown reason "rate" all belong to it. What is not an HTTP failure, and even a
// null pointer, counts as unanswered, so nothing is read as a refusal by mistake.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyTest,
    ::testing::Values(
        ClassifyCase{"Forbidden_NotFound", answered(403, R"({"error_code":"not_found"})"), ApiFailureKind::decision},
        ClassifyCase{"Gone_Revoked", answered(410, R"({"data":{"reason":"Revoked"}})"), ApiFailureKind::decision},
        ClassifyCase{"Unauthorized_Inactive", answered(401, R"({"reason":"inactive"})"), ApiFailureKind::decision},
        ClassifyCase{"Forbidden_NoReason", answered(403, "{}"), ApiFailureKind::transient},
        ClassifyCase{"Forbidden_OtherReason", answered(403, R"({"reason":"rate"})"), ApiFailureKind::transient},
        ClassifyCase{"Forbidden_TextBody", answered(403, "forbidden"), ApiFailureKind::transient},
        ClassifyCase{"TooMany_Revoked", answered(429, R"({"reason":"revoked"})"), ApiFailureKind::transient},
        ClassifyCase{"Timeout408_Revoked", answered(408, R"({"reason":"revoked"})"), ApiFailureKind::transient},
        ClassifyCase{"ServerError_Revoked", answered(503, R"({"reason":"revoked"})"), ApiFailureKind::transient},
        ClassifyCase{"Redirect", answered(302, R"({"reason":"revoked"})"), ApiFailureKind::transient},
        ClassifyCase{"StatusMissing", answered(0, R"({"reason":"revoked"})"), ApiFailureKind::transient},
        ClassifyCase{"ConnectTimeout", unanswered(FailureKind::connectTimeout), ApiFailureKind::unanswered},
        ClassifyCase{"ReceiveTimeout", unanswered(FailureKind::receiveTimeout), ApiFailureKind::unanswered},
        ClassifyCase{"BadCertificate", unanswered(FailureKind::badCertificate), ApiFailureKind::unanswered},
        ClassifyCase{"ConnectionError", unanswered(FailureKind::connectionError), ApiFailureKind::unanswered},
        ClassifyCase{"Cancelled", unanswered(FailureKind::cancelled), ApiFailureKind::unanswered},
        ClassifyCase{"NotHttp", std::make_exception_ptr(std::runtime_error("x")), ApiFailureKind::unanswered},
        ClassifyCase{"Null", std::exception_ptr(), ApiFailureKind::unanswered}),
    [](const auto& info) { return std::string(info.param.name); });

// Every status is read by the one policy: a 408 is transient (never a decision, whatever
// its body says) but does not make the backend unavailable; a 429 and a 5xx are both.
TEST(ServerDecision, EveryStatusIsReadByTheOneStatusPolicy) {
  struct Case {
    int status;
    // Narrower than ApiFailureKind::transient: the policy says false for a 403, while classify()
    // still calls a 403 without a known reason transient.
    bool transient;
    bool unavailable;
  };
  const Case cases[] = {{200, false, false}, {302, false, false}, {400, false, false}, {401, false, false},
                        {403, false, false}, {404, false, false}, {408, true, false},  {409, false, false},
                        {429, true, true},   {499, false, false}, {500, true, true},   {503, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(HttpStatusPolicy::transient(c.status), c.transient) << c.status;
    EXPECT_EQ(HttpStatusPolicy::unavailable(c.status), c.unavailable) << c.status;
    // A decision reason in the body counts only where the status may carry a decision.
    const ApiFailureKind kind = ServerDecision::classify(answered(c.status, R"({"reason":"revoked"})"));
    // The body names a known reason for every status, so the status alone decides the outcome.
    EXPECT_EQ(kind == ApiFailureKind::decision, HttpStatusPolicy::mayBeDecision(c.status)) << c.status;
    // Spells out the rule for the table: 404 and 499 may carry a decision, 302 is below 400, and
    // 408, 429, 500 and 503 are transient.
    EXPECT_EQ(HttpStatusPolicy::mayBeDecision(c.status), c.status >= 400 && !c.transient) << c.status;
  }
}

TEST(ServerDecision, ExtraDecisionComesFirst) {
  const auto error = unanswered(FailureKind::receiveTimeout);
  const ServerDecision::ExtraDecision always = [](const std::exception_ptr&) { return true; };
  // By itself a receive timeout is unanswered, so the result can only come from the extra test.
  EXPECT_EQ(ServerDecision::classify(error, always), ApiFailureKind::decision);
  const ServerDecision::ExtraDecision never = [](const std::exception_ptr&) { return false; };
  // An extra test that says no does not settle anything; the usual rules go on and find a 429
  // without a reason.
  EXPECT_EQ(ServerDecision::classify(answered(429, "{}"), never), ApiFailureKind::transient);
}

}  // namespace
}  // namespace korvel::app
