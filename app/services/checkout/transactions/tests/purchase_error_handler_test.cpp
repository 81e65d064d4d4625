// What a failed store purchase shows: nothing for a purchase the user cancelled, else one
// message chosen by the platform error's code or the text.

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/checkout/transactions/purchase_error_handler.h"
#include "lib/log/capture.h"
#include "platform/toolkit/channels/channel_exceptions.h"

namespace korvel::app {
namespace {

using toolkit::channels::ChannelError;

// MyAPI is static state shared by all tests, so it is reset on both sides of each one. The
// expected messages are the translation keys themselves, which relies on tr giving back the key in
// that reset state.
class PurchaseErrorHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { MyAPI::reset(); }
  void TearDown() override { MyAPI::reset(); }
};

// The rows pin the order of the checks as well as the words: a cancel code wins whatever its
// message says, "E_UNKNOWN" becomes a cancel through its message alone, and
// "network_payment_failed", which fits two families, must give the network text.
TEST_F(PurchaseErrorHandlerTest, PlatformErrorsByCodeThenMessage) {
  struct Case {
    std::string code;
    std::optional<std::string> message;
    std::optional<std::string> shown;  // none: nothing is shown
  } cases[] = {
      {"purchase_cancelled", "whatever", std::nullopt},
      {"user_cancelled", std::nullopt, std::nullopt},
      {"storekit2_purchase_cancelled", std::nullopt, std::nullopt},
      {"E_UNKNOWN", "The purchase was USER CANCELLED.", std::nullopt},
      {"E_UNKNOWN", "Cancelled by the user", std::nullopt},
      {"network_payment_failed", "x", "network_error_please_check_connection"},
      {"no_connection", std::nullopt, "network_error_please_check_connection"},
      {"billing_declined", "card", "payment_error_please_try_again"},
      {"payment_refused", std::nullopt, "payment_error_please_try_again"},
      {"storekit_failed", std::nullopt, "store_error_please_try_again (storekit_failed)"},
      {"store_down", "try later", "store_error_please_try_again (store_down: try later)"},
      {"Network", std::nullopt, "failure_to_buy_please_try_again"},  // the code is read case-sensitively
      {"E_UNKNOWN", "declined", "failure_to_buy_please_try_again"},
  };
  for (const Case& c : cases) {
    // Going through handleError rather than handlePlatformError also covers the catch clause that
    // recognises a ChannelError.
    const PurchaseErrorResult result = PurchaseErrorHandler::handleError(std::make_exception_ptr(ChannelError(c.code, c.message)));
    // The flag and the message are checked apart because a caller dereferences the message on the
    // strength of the flag; a row without a text expects false and an empty optional.
    EXPECT_EQ(result.showMessage, c.shown.has_value()) << c.code;
    EXPECT_EQ(result.message, c.shown) << c.code;
  }
}

// Covers both spellings, with one and with two l's, and capitals; the empty text holds no cancel
// word and so must show the general failure.
TEST_F(PurchaseErrorHandlerTest, TextErrorsAndEverythingElse) {
  struct Case {
    std::string text;
    bool shows;
  } cases[] = {{"Purchase CANCELED by user", false}, {"cancelled", false}, {"STOREKIT2_PURCHASE_CANCELLED", false},
               {"card declined", true},             {"", true}};
  for (const Case& c : cases) {
    // c.text is a std::string, so the exception reaches the std::string clause, not the one for
    // const char*.
    const PurchaseErrorResult result = PurchaseErrorHandler::handleError(std::make_exception_ptr(c.text));
    EXPECT_EQ(result.showMessage, c.shows) << c.text;
    if (c.shows) {
      EXPECT_EQ(result.message, std::optional<std::string>("failure_to_buy_please_try_again"));
    }
  }
  // The cancel word sits in what(), which the catch-all clause does not read.
  EXPECT_EQ(PurchaseErrorHandler::handleError(std::make_exception_ptr(std::runtime_error("cancelled"))),
            PurchaseErrorResult::show("failure_to_buy_please_try_again"))
      << "an error of another kind is never read as a cancel";
  // A null exception_ptr must not be rethrown; this covers the early return that keeps it from
  // getting that far.
  EXPECT_EQ(PurchaseErrorHandler::handleError(nullptr), PurchaseErrorResult::show("failure_to_buy_please_try_again"));
}

TEST_F(PurchaseErrorHandlerTest, LogsWhatItRead) {
  // The capture has to exist before the two calls whose lines it collects.
  log::ScopedLogCapture capture;
  PurchaseErrorHandler::handleError(std::make_exception_ptr(ChannelError("user_cancelled", std::string("bye"))));
  PurchaseErrorHandler::handleText("Canceled");
  std::string lines;
  // Joining the lines lets one search cover the whole capture, and a failed expectation prints all
  // of it.
  for (const std::string& line : capture.formatted()) lines += line + "\n";
  EXPECT_NE(lines.find("🔍 [ERROR HANDLER] PlatformException code: user_cancelled"), std::string::npos) << lines;
  EXPECT_NE(lines.find("🔍 [ERROR HANDLER] PlatformException message: bye"), std::string::npos) << lines;
  // This text cannot be found in the line of the string path, where "(string)" stands between
  // "user" and the dash, so the two expectations prove two separate lines.
  EXPECT_NE(lines.find("ℹ️ [ERROR HANDLER] Purchase cancelled by user - not showing error"), std::string::npos) << lines;
  EXPECT_NE(lines.find("ℹ️ [ERROR HANDLER] Purchase cancelled by user (string) - not showing error"), std::string::npos)
      << lines;
}

}  // namespace
}  // namespace korvel::app
