/*
 * Tables of failures and expected texts pin down what DraxoFailureReason answers. The helpers
 * build HTTP exceptions with or without an answer and wrap each one as an exception_ptr, the form
 * that failureReason and failureDetail take. failureReason gives a short wording, noAnswerHint
 * adds the cause and host for listed API hosts, and failureDetail adds message text and a source
 * position. safeDetailText is tested by itself for redaction and length.
 */
#include "app/services/draxo/failure/draxo_failure_reason.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/draxo/failure/draxo_failure_types.h"
#include "platform/toolkit/channels/channel_exceptions.h"

namespace korvel::app {
namespace {

using toolkit::http::FailureCause;
using toolkit::http::FailureKind;
using toolkit::http::HttpException;
using toolkit::http::TransportError;

// Passed as the host list to the reason, hint and detail calls. Hosts outside it, such as
// elsewhere.test and x.test, must get no hint.
const std::vector<std::string> kApiHosts = {"api.korvel.test", "backup.korvel.test"};

// The host goes only into baseUrl, so a host named in an expected hint has to be taken from that
// URL.
toolkit::http::RequestOptionsPtr request(const std::string& host) {
  auto r = std::make_shared<toolkit::http::RequestOptions>();
  r->baseUrl = "https://" + host;
  r->path = "/v1/draxo/enroll";
  return r;
}

// Builds a failure that has no response. osError 0 with an empty message stands for a transport
// that gave no further detail, so kind and cause alone must decide.
HttpException noAnswer(const std::string& host, FailureKind kind, FailureCause cause, int osError = 0,
                       std::string message = "") {
  return HttpException::transport(kind, request(host), TransportError{cause, osError, 7, std::move(message)});
}

HttpException answered(int status, std::string body) {
  toolkit::http::Response response;
  response.request = request("api.korvel.test");
  response.statusCode = status;
  // The body is copied here before the next line moves it into data; in the other order the raw
  // text could be left empty.
  response.body = body;
  response.data = json::Json(std::move(body));
  return HttpException::badStatus(std::move(response));
}

// E is deduced from the argument, so the pointer holds the exact exception class and a rethrow can
// be caught by that class.
template <class E>
std::exception_ptr error(E e) {
  return std::make_exception_ptr(std::move(e));
}

TEST(DraxoFailureReasonTest, ReasonsByKindOfFailure) {
  HttpException withInnerFormat = noAnswer("api.korvel.test", FailureKind::other, FailureCause::none);
  // The inner error has to win over the outer HTTP kind: the row expects the wording for an
  // invalid response, with no host hint.
  withInnerFormat.setError(error(DraxoFormatException(kDraxoResponseFormat)));
  // The exact message kDraxoResponseFormat selects the server wording, while "other text" leaves
  // just the type name. The two rows with osError 10061 differ only in host, and only the API host
  // gets "[refused @ api.korvel.test]".
  const std::vector<std::pair<std::exception_ptr, std::string>> cases = {
      {error(toolkit::channels::ChannelError("ROUTES_NOT_APPLIED", "no routes")), "platform error ROUTES_NOT_APPLIED"},
      {error(DraxoFormatException(kDraxoResponseFormat)), "invalid response from the server"},
      {error(DraxoFormatException("other text")), "FormatException"},
      {error(withInnerFormat), "invalid response from the server"},
      {error(answered(409, "{}")), "server refused it (HTTP 409)"},
      {error(noAnswer("api.korvel.test", FailureKind::connectionError, FailureCause::socket, 10061)),
       "no answer from the server (connection_error) [refused @ api.korvel.test]"},
      {error(noAnswer("elsewhere.test", FailureKind::connectionError, FailureCause::socket, 10061)),
       "no answer from the server (connection_error)"},
      // A connect time-out as the HTTP adapter fails it when its timer runs out.
      {error(noAnswer("api.korvel.test", FailureKind::connectTimeout, FailureCause::none, 0,
                      "connect time-out after 10000 ms")),
       "no answer from the server (connect_timeout) [timeout @ api.korvel.test]"},
      {error(SessionRefreshFailed(RefreshOutcome::unreachable)), "no answer from the server (session refresh)"},
      {error(SessionRefreshFailed(RefreshOutcome::sessionEnded)), "session could not be renewed (sessionEnded)"},
      {error(toolkit::async::TimeoutException(std::chrono::seconds(5))), "timed out"},
      {error(std::runtime_error("boom")), "std::runtime_error"},
  };
  // EXPECT_EQ does not stop the loop, so one wrong row still lets the later rows run.
  for (const auto& [e, expected] : cases) EXPECT_EQ(DraxoFailureReason::failureReason(e, kApiHosts), expected);
}

TEST(DraxoFailureReasonTest, NoAnswerHintNamesWhatBrokeForApiHostsOnly) {
  struct Case {
    FailureKind kind;
    FailureCause cause;
    int osError;
    std::string message;
    std::string hint;
  };
  // With cause socket the details decide: 111 gives "refused", osError 0 with a lookup message
  // gives "dns", 0 without a message gives "socket", and the unmapped 32 is printed as "socket
  // 32". "tls" is reached from the cause or from the kind.
  const std::vector<Case> cases = {
      {FailureKind::connectionError, FailureCause::hostLookup, 0, "", "dns"},
      {FailureKind::connectionError, FailureCause::socket, 0, "No address associated with hostname", "dns"},
      {FailureKind::connectionError, FailureCause::socket, 111, "", "refused"},
      {FailureKind::connectionError, FailureCause::socket, 104, "", "reset"},
      {FailureKind::connectionError, FailureCause::socket, 113, "", "unreachable"},
      {FailureKind::connectionError, FailureCause::socket, 110, "", "timeout"},
      {FailureKind::connectionError, FailureCause::socket, 0, "", "socket"},
      {FailureKind::connectionError, FailureCause::socket, 32, "", "socket 32"},
      {FailureKind::other, FailureCause::tlsHandshake, 0, "", "tls"},
      {FailureKind::badCertificate, FailureCause::none, 0, "", "tls"},
      {FailureKind::receiveTimeout, FailureCause::none, 0, "", "timeout"},
      {FailureKind::other, FailureCause::httpProtocol, 0, "", "other"},
  };
  for (const Case& c : cases) {
    // The upper-case host must match the lower-case list entry, and the hint must repeat it as the
    // URL spells it.
    const HttpException e = noAnswer("API.korvel.test", c.kind, c.cause, c.osError, c.message);
    // The expected hint begins with a space, so it can be appended directly to a reason.
    EXPECT_EQ(DraxoFailureReason::noAnswerHint(e, kApiHosts), " [" + c.hint + " @ API.korvel.test]") << c.hint;
    // The same failure at an unlisted host must give an empty string, whatever the cause.
    EXPECT_EQ(DraxoFailureReason::noAnswerHint(noAnswer("x.test", c.kind, c.cause, c.osError, c.message), kApiHosts),
              "");
  }
}

TEST(DraxoFailureReasonTest, SafeTextsRedact) {
  // Several rows guard against redacting too much: 12:30:45 has colons but is no address, and a
  // run of 20 letters stays, while 16 characters that include a digit are replaced. The full stop
  // after fd00::1 survives, but the zone %eth0 goes with its address. In the last row control
  // characters and line breaks collapse to one space and both ends are trimmed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"node 10.1.2.3 refused", "node <ip> refused"},
      {"from fd00::1.", "from <ip>."},
      {"via fe80::1%eth0 now", "via <ip> now"},
      {"at 12:30:45 today", "at 12:30:45 today"},
      {"word abcdefghijklmnopqrst stays", "word abcdefghijklmnopqrst stays"},
      {"key abcdefghijklmno1 goes", "key <redacted> goes"},
      {"mail me@example.test now", "mail <email> now"},
      {"Authorization: Bearer abc.def", "Authorization: Bearer <redacted>"},
      {"\tline one\r\n\x01line two \x7f", "line one line two"},
  };
  // The limit of 100 is longer than each of these inputs, so only redaction and whitespace can
  // change them.
  for (const auto& [in, out] : cases) EXPECT_EQ(DraxoFailureReason::safeDetailText(in, 100), out) << in;

  const std::string long101(101, 'a');
  // The input has 50 + 1 + 50 = 101 characters. The first 100 are kept, which drops one b, and the
  // ellipsis comes on top of the limit.
  EXPECT_EQ(DraxoFailureReason::safeDetailText(std::string(50, 'a') + " " + std::string(50, 'b'), 100),
            std::string(50, 'a') + " " + std::string(49, 'b') + "…");
  // Exactly 100 characters is still within the limit, so nothing is cut and no ellipsis is added.
  EXPECT_EQ(DraxoFailureReason::safeDetailText(std::string(100, 'c'), 100), std::string(100, 'c'));
}

TEST(DraxoFailureReasonTest, DetailsByKindOfFailure) {
  // The first frame is a library header and must be passed over; the position comes from the
  // second one, reduced to its file name and line.
  const std::vector<DraxoStackFrame> stack = {{"/usr/include/c++/12/bits/x.h", 5},
                                              {"/work/src/app/services/draxo/thing.cpp", 42}};
  // A JSON body is described by size only: the leading space and the seven characters of {"a":1}
  // make 8. A body of blanks counts as empty, and other text is shown after redaction. Without an
  // offset the offset part is left out, and a channel error keeps its code but not its message
  // "x".
  const std::vector<std::pair<std::exception_ptr, std::string>> cases = {
      {error(toolkit::async::StateError("DRAXO renewal superseded")), "StateError: DRAXO renewal superseded"},
      {error(DraxoFormatException(kDraxoResponseFormat, 3, std::string(" {\"a\":1}"))),
       "FormatException: DRAXO response (offset 3), body json 8 chars"},
      {error(DraxoFormatException(kDraxoResponseFormat, std::nullopt, std::string("  "))),
       "FormatException: DRAXO response, body empty"},
      {error(DraxoFormatException(kDraxoResponseFormat, std::nullopt, std::string("<html> 10.0.0.1"))),
       "FormatException: DRAXO response, body: <html> <ip>"},
      {error(toolkit::channels::ChannelError("CONNECT_FAILED", "x")), "platform error CONNECT_FAILED"},
      {error(std::runtime_error("bad token=s3cr3t")), "std::runtime_error: bad token=<redacted>"},
  };
  for (const auto& [e, expected] : cases) {
    // An empty stack adds no suffix, so this checks the bare detail before the next line checks it
    // with a position.
    EXPECT_EQ(DraxoFailureReason::failureDetail(e, {}, kApiHosts), expected);
    EXPECT_EQ(DraxoFailureReason::failureDetail(e, stack, kApiHosts), expected + " @thing.cpp:42");
  }
}

}  // namespace
}  // namespace korvel::app
