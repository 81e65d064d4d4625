// The reason code, text key and event of every kind of company operation failure.

#include "app/services/business/business_errors.h"

#include <gtest/gtest.h>

#include "app/services/business/business_request.h"
#include "app/services/saved_accounts/account_switch_errors.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using json::Json;

// Wraps the exception without throwing it, which gives the failure in the form BusinessErrors
// takes. The response has a status and no body, so the status alone has to decide the reason.
std::exception_ptr answered(int status) {
  http::Response response;
  response.statusCode = status;
  return std::make_exception_ptr(http::HttpException::badStatus(std::move(response)));
}
std::exception_ptr transport(http::FailureKind kind) {
  return std::make_exception_ptr(http::HttpException::transport(kind, nullptr, {}));
}
// Passes a message and no status, so the expected reasons of these cases can come from the text
// alone.
std::exception_ptr format(const std::string& message) {
  return std::make_exception_ptr(BusinessRequestException(message));
}

// Reason and key are separate columns because several reasons share one text: http_503, rejected
// and unexpected all lead to business_error_generic.
struct Case {
  const char* name;
  std::exception_ptr failure;
  const char* reason;
  const char* key;
};

// The table pins the exceptions to the broad rules. A 404 is "unsupported" while a 503 becomes
// "http_503"; a bad certificate is "http_unknown" although the other transport failures are
// "network"; a switch stop that timed out counts as "timeout", not "vpn_stop". A company message
// with no reason of its own is "rejected", whereas a foreign exception type is "unexpected".
TEST(BusinessErrorsTest, EveryFailureHasItsReasonAndText) {
  const Case cases[] = {
      {"404 answer", answered(404), "unsupported", "business_unavailable_yet"},
      {"no company API", format("Business API unavailable"), "unsupported", "business_unavailable_yet"},
      {"time-out", std::make_exception_ptr(toolkit::async::TimeoutException(20s)), "timeout",
       "accounts_switch_timeout"},
      {"switch stop timed out", std::make_exception_ptr(AccountSwitchVpnStopException("timeout")), "timeout",
       "accounts_switch_timeout"},
      {"switch stop refused", std::make_exception_ptr(AccountSwitchVpnStopException("not_stopped")), "vpn_stop",
       "business_error_vpn_stop"},
      {"channel error", std::make_exception_ptr(toolkit::channels::ChannelError("NO_RUNNER", std::nullopt)),
       "vpn_stop", "business_error_vpn_stop"},
      {"connection error", transport(http::FailureKind::connectionError), "network", "business_error_network"},
      {"connect time-out", transport(http::FailureKind::connectTimeout), "network", "business_error_network"},
      {"receive time-out", transport(http::FailureKind::receiveTimeout), "network", "business_error_network"},
      {"send time-out", transport(http::FailureKind::sendTimeout), "network", "business_error_network"},
      {"bad certificate", transport(http::FailureKind::badCertificate), "http_unknown", "business_error_generic"},
      {"503 answer", answered(503), "http_503", "business_error_generic"},
      {"account changed", format("Account changed"), "account_changed", "business_error_account_changed"},
      {"signed out", format("Sign in required"), "sign_in", "business_error_sign_in"},
      {"saved account without tokens", std::make_exception_ptr(SavedAccountFormatException()), "sign_in",
       "business_error_sign_in"},
      {"old server", format("Corporate API is not available on this server"), "unavailable",
       "business_error_generic"},
      {"server's detail", format("Seat limit reached"), "rejected", "business_error_generic"},
      {"anything else", std::make_exception_ptr(std::runtime_error("boom")), "unexpected", "business_error_generic"},
  };
  for (const Case& c : cases) {
    // EXPECT lets the loop go on after a mismatch, and the streamed name tells which row failed.
    EXPECT_EQ(BusinessErrors::reason(c.failure), c.reason) << c.name;
    // The key is looked up from the computed reason, not from the expected column, so this checks
    // the two functions chained together.
    EXPECT_EQ(BusinessErrors::textKeyFor(BusinessErrors::reason(c.failure)), c.key) << c.name;
  }
}

// The source of the error property depends on the exception type. A channel error gives its code
// "NO_RUNNER" and not its message "gone", a 409 answer gives the text "409", and a company message
// gives a type name in place of the message itself.
TEST(BusinessErrorsTest, TheEventCarriesTheErrorOfEachKind) {
  struct EventCase {
    const char* name;
    std::exception_ptr failure;
    Json error;  // null: left out
  };
  // The connection error is the row with a null error, which the loop reads as a property that
  // must be absent.
  const EventCase cases[] = {
      {"channel error: its code", std::make_exception_ptr(toolkit::channels::ChannelError("NO_RUNNER", "gone")),
       "NO_RUNNER"},
      {"switch stop: its reason", std::make_exception_ptr(AccountSwitchVpnStopException("not_stopped")),
       "not_stopped"},
      {"answered: the status as text", answered(409), "409"},
      {"no answer: left out", transport(http::FailureKind::connectionError), nullptr},
      {"format error: the type name", format("Account changed"), "FormatException"},
  };
  for (const EventCase& c : cases) {
    const Json properties = BusinessErrors::eventProperties(c.failure, "accept", "invitation");
    EXPECT_EQ(properties["section"], "invitation") << c.name;
    EXPECT_EQ(properties["action"], "accept") << c.name;
    // Shows that the event and reason() agree; the exact reasons are pinned by the table of the
    // test above.
    EXPECT_EQ(properties["reason"], BusinessErrors::reason(c.failure)) << c.name;
    // Absence is tested with contains(), because a property present with a null value would be a
    // different event from one that leaves it out.
    if (c.error.is_null()) {
      EXPECT_FALSE(properties.contains("error")) << c.name;
    } else {
      EXPECT_EQ(properties["error"], c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace korvel::app
