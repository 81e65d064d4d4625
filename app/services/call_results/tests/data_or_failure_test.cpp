/*
 * Checks the result type that holds either data or a failure message, and which failures leave a
 * record. The fixture replaces the shared hooks, so an app_error that would be reported lands in
 * `events`, where the tests count and read it.
 */
#include "app/services/call_results/data_or_failure.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace korvel::app {
namespace {

struct RecordedEvent {
  std::string name;
  json::Json parameters;
  std::exception_ptr cause;
};

// Installs recording hooks for one test and puts the previous ones back.
class DataOrFailureTest : public ::testing::Test {
 protected:
  DataOrFailureTest() {
    // Both hooks capture this fixture, so they must not stay installed after it is gone.
    _previous = setHandledFailureHooks(HandledFailureHooks{
        [this](const std::string& name, const json::Json& parameters, const std::exception_ptr& cause) {
          events.push_back({name, parameters, cause});
        },
        [this](const std::exception_ptr& cause) { return cause == networkReported; }});
  }
  // The body runs before the members are destroyed, so the old hooks are back while `events` still
  // exists.
  ~DataOrFailureTest() override { setHandledFailureHooks(std::move(_previous)); }

  std::vector<RecordedEvent> events;
  // Null by default and therefore equal to a null cause in the hook above.
  // FailureWithoutCodeHasNoErrorCode still expects an event, so a failure without a cause has to
  // be recorded whatever that hook would say.
  std::exception_ptr networkReported;

 private:
  HandledFailureHooks _previous;
};

TEST_F(DataOrFailureTest, SuccessIsExactlyNoMessage) {
  EXPECT_TRUE(DataOrFailure<>().isSuccess());
  const auto withData = DataOrFailure<int>::data(7);
  EXPECT_TRUE(withData.isSuccess());
  EXPECT_EQ(withData.data(), 7);
  // Success depends on the message alone: a result without data is still a success, so callers
  // that need the value must check for it separately.
  const auto empty = DataOrFailure<int>();
  EXPECT_TRUE(empty.isSuccess());
  EXPECT_FALSE(empty.data().has_value());
  const auto refused = DataOrFailure<int>::expected("No.", "rejected", std::string("why"));
  EXPECT_FALSE(refused.isSuccess());
  EXPECT_EQ(refused.message(), "No.");
  EXPECT_EQ(refused.code(), "rejected");
  EXPECT_EQ(std::any_cast<std::string>(refused.details()), "why");
  EXPECT_FALSE(refused.data().has_value());
  EXPECT_FALSE(refused.cause());
}

TEST_F(DataOrFailureTest, ExpectedFailureRecordsNothing) {
  DataOrFailure<>::expected("Signed out elsewhere", "account_superseded");
  EXPECT_TRUE(events.empty());
}

TEST_F(DataOrFailureTest, UnexpectedFailureRecordsOneAppErrorAndKeepsAllValues) {
  const auto cause = std::make_exception_ptr(std::runtime_error("boom"));
  const auto result = DataOrFailure<int>::failure("Something went wrong", cause, "services_timeout", 42);
  // Compares the exception object itself, so the cause has to be passed on and not rebuilt.
  EXPECT_EQ(result.cause(), cause);
  EXPECT_EQ(result.code(), "services_timeout");
  EXPECT_EQ(std::any_cast<int>(result.details()), 42);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "app_error");
  EXPECT_EQ(events[0].cause, cause);
  const json::Json& p = events[0].parameters;
  EXPECT_EQ(p["source"], "handled_failure");
  EXPECT_EQ(p["error"], "Something went wrong");
  EXPECT_EQ(p["error_code"], "services_timeout");
  EXPECT_EQ(p["occurrence_count"], 1);
  EXPECT_EQ(p["ok"], false);
  EXPECT_TRUE(p.contains("stack"));
}

TEST_F(DataOrFailureTest, FailureWithoutCodeHasNoErrorCode) {
  DataOrFailure<>::failure("oops");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(events[0].parameters.contains("error_code"));
}

TEST_F(DataOrFailureTest, NetworkFailureAlreadyReportedIsNotRecordedAgain) {
  networkReported = std::make_exception_ptr(std::runtime_error("connection refused"));
  DataOrFailure<>::failure("No connection", networkReported);
  EXPECT_TRUE(events.empty());
  // Another exception object under the same message: the check goes by the cause, so this one is
  // recorded.
  DataOrFailure<>::failure("No connection", std::make_exception_ptr(std::runtime_error("other")));
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(DataOrFailureTest, RecordedTextsAreBoundedAndControlFree) {
  // 150 characters go in and 100 are kept.
  const std::string longCode(150, 'c');
  // The escape ends before the "o", which is no hex digit. The control character becomes a space,
  // while the line break stays.
  DataOrFailure<>::failure("line\x01one\nline two", nullptr, longCode);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].parameters["error"], "line one\nline two");
  EXPECT_EQ(events[0].parameters["error_code"].get<std::string>().size(), 100u);
}

TEST_F(DataOrFailureTest, TruncationKeepsWholeCharacters) {
  // "é" is two bytes; a cut inside it drops the whole character.
  EXPECT_EQ(failureRecordText("aé", 2), "a");
  // One byte for "a" and two for "é" make exactly 3, so the limit itself still fits.
  EXPECT_EQ(failureRecordText("aé", 3), "aé");
}

TEST_F(DataOrFailureTest, FailurePassedOnIsNotRecordedTwice) {
  const auto inner = DataOrFailure<int>::failure("broken", nullptr, "services_invalid_response");
  const auto outer = inner.failureAs<std::string>();
  // The one event comes from failure(); failureAs() changes the data type and copies message and
  // code without recording again.
  EXPECT_EQ(events.size(), 1u);
  EXPECT_FALSE(outer.isSuccess());
  EXPECT_EQ(outer.message(), "broken");
  EXPECT_EQ(outer.code(), "services_invalid_response");
}

}  // namespace
}  // namespace korvel::app
