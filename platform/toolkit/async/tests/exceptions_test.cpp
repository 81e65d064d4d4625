/*
 * Checks how exceptions are turned into text: typeNameOf() gives the readable type name, and
 * describe() adds the message when there is one. A second test checks that a TimeoutException
 * keeps its bound.
 */
#include "platform/toolkit/async/exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

namespace korvel::toolkit::async {
namespace {

using namespace std::chrono_literals;

// Not derived from std::exception, so it has a type name but no message to show.
struct PlainStruct {};

TEST(ExceptionsTest, TypeNamesAndDescriptions) {
  struct Case {
    std::exception_ptr error;
    std::string type;
    std::string described;
  };
  // An empty message drops the colon as well, and a null pointer gives "null" instead of failing.
  // The 180 s bound is printed in milliseconds, as 180000.
  const std::vector<Case> cases = {
      {std::make_exception_ptr(TimeoutException(180s)), "TimeoutException", "TimeoutException: timed out after 180000 ms"},
      {std::make_exception_ptr(CancelledException()), "CancelledException", "CancelledException: cancelled"},
      {std::make_exception_ptr(AppException("DataException", "")), "DataException", "DataException"},
      {std::make_exception_ptr(std::runtime_error("disk")), "std::runtime_error", "std::runtime_error: disk"},
      {std::make_exception_ptr(std::out_of_range("idx")), "std::out_of_range", "std::out_of_range: idx"},
      {std::make_exception_ptr(42), "int", "int"},
      {std::make_exception_ptr(PlainStruct{}), "korvel::toolkit::async::(anonymous namespace)::PlainStruct",
       "korvel::toolkit::async::(anonymous namespace)::PlainStruct"},
      {nullptr, "null", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(typeNameOf(c.error), c.type);
    EXPECT_EQ(describe(c.error), c.described);
  }
}

TEST(ExceptionsTest, TimeoutKeepsItsBound) {
  // A custom message replaces the default "timed out after" text, but bound() still returns the
  // 2500 ms.
  const TimeoutException e(2500ms, "profile fetch");
  EXPECT_EQ(e.bound(), 2500ms);
  EXPECT_EQ(e.toString(), "TimeoutException: profile fetch");
}

}  // namespace
}  // namespace korvel::toolkit::async
