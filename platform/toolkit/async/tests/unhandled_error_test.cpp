/*
 * Checks the log line the default handler writes for an unhandled error, and that a replacement
 * handler may throw and is undone at the end of its scope.
 */
#include "platform/toolkit/async/unhandled_error.h"

#include <gtest/gtest.h>

#include "lib/log/capture.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::toolkit::async {
namespace {

using namespace std::chrono_literals;

TEST(UnhandledErrorTest, DefaultHandlerLogsTheTypeNameAndWhere) {
  log::ScopedLogCapture capture;
  reportUnhandledError(std::make_exception_ptr(TimeoutException(2500ms)), "unawaited task or future");
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].level, log::Level::Error);
  EXPECT_EQ(capture.formatted()[0],
            "[async] unhandled TimeoutException: timed out after 2500 ms (in unawaited task or future)");
}

TEST(UnhandledErrorTest, AThrowingHandlerDoesNotEscapeAndScopesRestore) {
  log::ScopedLogCapture capture;
  {
    // Throws an int, so catching std::exception alone would not contain it.
    ScopedUnhandledErrorHandler failing([](std::exception_ptr, const std::string&) { throw 1; });
    EXPECT_NO_THROW(reportUnhandledError(std::make_exception_ptr(CancelledException()), "test"));
  }
  reportUnhandledError(std::make_exception_ptr(CancelledException()), "test");
  // The capture spans both reports, so one line in total also shows that the replaced default
  // stayed silent during the first.
  EXPECT_EQ(capture.lines().size(), 1u);  // the default is back
}

}  // namespace
}  // namespace korvel::toolkit::async
