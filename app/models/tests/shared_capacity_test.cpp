// The shared capacity models: lenient, clamped counts, and the capacity refusal of an order
// with its preparation request.

#include "app/models/shared_capacity.h"

#include <gtest/gtest.h>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

json::Json parsed(const char* text) { return json::parse(text).value(); }

// Counts are held to 0 to 1000 and the minutes to 0 to 100000, so a large figure is cut rather
// than refused.
TEST(SharedCapacityTest, CountsAreTruncatedParsedAndClamped) {
  struct Case {
    const char* json;
    std::int64_t availableNow, maxAvailable, etaMinutes;
    bool canGrow;
  };
  // The maximum is never below what is free now: 5 with a maximum of 2 gives 5 and 5, and a
  // missing maximum takes the free count. Fractions are cut (2.9 gives 2), numeric texts are
  // parsed, and other types count as 0. can_grow needs the JSON true, so the text "true" reads as
  // false.
  const Case cases[] = {
      {R"({"available_now": 1500})", 1000, 1000, 0, false},
      {R"({"available_now": 5, "max_available": 2})", 5, 5, 0, false},
      {R"({"available_now": 3})", 3, 3, 0, false},
      {R"({"eta_minutes": -3, "can_grow": true})", 0, 0, 0, true},
      {R"({"available_now": 2.9, "max_available": "7", "eta_minutes": 200000})", 2, 7, 100000, false},
      {R"({"available_now": "4", "can_grow": "true"})", 4, 4, 0, false},
      {R"({"available_now": "four", "max_available": [1], "eta_minutes": "12"})", 0, 0, 12, false},
  };
  for (const Case& c : cases) {
    const SharedCapacity capacity = SharedCapacity::fromJson(parsed(c.json));
    EXPECT_EQ(capacity.availableNow, c.availableNow) << c.json;
    EXPECT_EQ(capacity.maxAvailable, c.maxAvailable) << c.json;
    EXPECT_EQ(capacity.etaMinutes, c.etaMinutes) << c.json;
    EXPECT_EQ(capacity.canGrow, c.canGrow) << c.json;
  }
}

TEST(SharedCapacityTest, RequestStatesTellWaitingReadyAndFailed) {
  struct Case {
    const char* json;
    bool waiting, ready, failed;
  };
  // Readiness needs both the state "waiting" and the ready flag. A ready request therefore still
  // reports waiting, and a caller has to ask isReady first to tell the two apart. A state such as
  // "done", or none at all, answers false to all three questions, so code must not assume that one
  // of them holds.
  const Case cases[] = {
      {R"({"id": 7, "state": "waiting"})", true, false, false},
      {R"({"id": 7, "state": "waiting", "ready": true})", true, true, false},
      {R"({"id": 7, "state": "done", "ready": true})", false, false, false},
      {R"({"id": 7, "state": "expired"})", false, false, true},
      {R"({"id": 7, "state": "failed"})", false, false, true},
      {R"({"id": "7"})", false, false, false},
  };
  for (const Case& c : cases) {
    const SharedCapacityRequest request = SharedCapacityRequest::fromJson(parsed(c.json));
    EXPECT_EQ(request.id, 7) << c.json;
    EXPECT_EQ(request.isWaiting(), c.waiting) << c.json;
    EXPECT_EQ(request.isReady(), c.ready) << c.json;
    EXPECT_EQ(request.isFailed(), c.failed) << c.json;
  }
}

TEST(SharedCapacityAnswerTest, ReadsOnlyCapacityRefusals) {
  // These three miss in different ways: another error code, a body that is a list, and the right
  // word under "code" instead of "error_code".
  EXPECT_FALSE(SharedCapacityAnswer::fromResponse(parsed(R"({"error_code": "shared_quantity_locked"})")));
  EXPECT_FALSE(SharedCapacityAnswer::fromResponse(parsed(R"(["shared_capacity_limited"])")));
  EXPECT_FALSE(SharedCapacityAnswer::fromResponse(parsed(R"({"code": "shared_capacity_limited"})")));
}

TEST(SharedCapacityAnswerTest, APreparingBodyWithoutARealRequestReadsAsLimited) {
  // An id of 0 names no request that could be followed, so the request is dropped and the code is
  // changed to the limited one. Code that sees the preparing code can then count on having a
  // request.
  const auto noId = SharedCapacityAnswer::fromResponse(
      parsed(R"({"error_code": "shared_capacity_preparing", "capacity_request": {"id": 0}})"));
  ASSERT_TRUE(noId);
  EXPECT_EQ(noId->code, kSharedCapacityLimited);
  EXPECT_FALSE(noId->capacityRequest);

  const auto waiting = SharedCapacityAnswer::fromResponse(
      parsed(R"({"error_code": "shared_capacity_preparing", "capacity_request": {"id": 7, "state": "waiting"}})"));
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->code, kSharedCapacityPreparing);
  ASSERT_TRUE(waiting->capacityRequest);
  EXPECT_EQ(waiting->capacityRequest->id, 7);

  // The request is not needed with the limited code, and its presence does not change that code.
  const auto limitedWithRequest = SharedCapacityAnswer::fromResponse(
      parsed(R"({"error_code": "shared_capacity_limited", "capacity_request": {"id": 3}})"));
  ASSERT_TRUE(limitedWithRequest);
  EXPECT_TRUE(limitedWithRequest->capacityRequest) << "kept as read with the limited code";
}

TEST(SharedCapacityAnswerTest, CapacityFallsBackToTheRequestsFiguresAndOfferableFollowsTheCode) {
  // The body has no capacity object of its own, so the figures are copied from the request. Three
  // could be had at most, but only 1 is free now, and under the preparing code that 1 is what can
  // be offered.
  const auto copied = SharedCapacityAnswer::fromResponse(parsed(
      R"({"error_code": "shared_capacity_preparing",
          "capacity_request": {"id": 9, "state": "waiting", "available_now": 1, "max_available": 3, "eta_minutes": 20}})"));
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->capacity, (SharedCapacity{.availableNow = 1, .maxAvailable = 3, .canGrow = false, .etaMinutes = 20}));
  EXPECT_EQ(copied->offerable(), 1) << "preparing: what is free now";

  // With neither a capacity nor a request the answer still exists, with zero counts and no growth.
  const auto bare = SharedCapacityAnswer::fromResponse(parsed(R"({"error_code": "shared_capacity_limited"})"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->capacity, SharedCapacity{});

  // Nothing is free now, yet the limited code offers the maximum: 0 free and 3 at most gives 3.
  const auto limited = SharedCapacityAnswer::fromResponse(parsed(
      R"({"error_code": "shared_capacity_limited", "capacity": {"available_now": 0, "max_available": 3, "can_grow": true}})"));
  ASSERT_TRUE(limited);
  EXPECT_TRUE(limited->capacity.canGrow);
  EXPECT_EQ(limited->offerable(), 3) << "limited: the most it can offer";
}

}  // namespace
}  // namespace korvel::app
