/*
 * Converts the prompt's memory to and from JSON text and applies each event to it in place.
 * Reading is tolerant member by member, so one bad value costs only itself, while text that is too
 * long or not an object gives the empty state. The record methods change memory only; the caller
 * has to store toText() afterwards.
 */
#include "app/services/store/review/store_review_state.h"

#include <cstdio>
#include <iterator>

#include "lib/json/json.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::app {
namespace {

// The state is a few counters and five dates; anything longer was not written by us.
constexpr std::size_t kMaxStateBytes = 4096;

std::optional<std::int64_t> positive(const json::Json& object, const char* key) {
  std::optional<std::int64_t> value = json::integerMember(object, key);
  // Zero and negative values are treated like a missing key, so a stored time of 0 cannot pass for
  // a real first success.
  if (value && *value > 0) return value;
  return std::nullopt;
}

}  // namespace

StoreReviewState StoreReviewState::fromText(const std::optional<std::string>& text) {
  StoreReviewState state;
  if (!text) return state;
  const std::optional<json::Json> read = json::readBounded(*text, kMaxStateBytes);
  if (!read || !read->is_object()) return state;
  const json::Json& object = *read;
  state.successes = positive(object, "successes").value_or(0);
  state.maxSessionBytes = positive(object, "max_session_bytes").value_or(0);
  state.firstSuccess = positive(object, "first_success");
  state.lastFailure = positive(object, "last_failure");
  state.lastRequest = positive(object, "last_request");
  state.serverNo = positive(object, "server_no");
  if (const auto days = object.find("days"); days != object.end() && days->is_array()) {
    for (const json::Json& day : *days) {
      if (day.is_string()) state.days.insert(day.get<std::string>());
    }
  }
  return state;
}

std::string StoreReviewState::toText() const {
  json::Json object = json::Json::object();
  object["successes"] = successes;
  if (maxSessionBytes > 0) object["max_session_bytes"] = maxSessionBytes;
  if (firstSuccess) object["first_success"] = *firstSuccess;
  if (lastFailure) object["last_failure"] = *lastFailure;
  if (lastRequest) object["last_request"] = *lastRequest;
  if (serverNo) object["server_no"] = *serverNo;
  object["days"] = json::Json::array();
  for (const std::string& day : days) object["days"].push_back(day);
  json::Result<std::string> written = json::writeCompact(object, json::Utf8Policy::ReplaceInvalid);
  // An object without keys reads back as the empty state, so a failed write to text resets the
  // memory.
  return written ? written.value() : std::string("{}");
}

void StoreReviewState::recordSuccess(std::int64_t nowMs, const std::string& today) {
  ++successes;
  // Set once and then kept, since the 72-hour rule counts from the earliest success.
  if (!firstSuccess) firstSuccess = nowMs;
  // A set holds each date once, so two successes today are one day. With five dates kept, a sixth
  // drops the smallest.
  days.insert(today);
  // The dates sort as they fall: the latest are at the end.
  while (days.size() > kStoreReviewDaysKept) days.erase(days.begin());
}

void StoreReviewState::recordFailure(std::int64_t nowMs) { lastFailure = nowMs; }

void StoreReviewState::recordTraffic(std::int64_t bytes, std::int64_t nowMs, const std::string& today) {
  // Lifts a count of 0 to 1 and leaves a count of 4 at 4, so repeated traffic reports do not add
  // connects.
  if (successes < 1) successes = 1;
  if (!firstSuccess) firstSuccess = nowMs;
  // May leave more than five dates; the loop in recordSuccess removes all the surplus at the next
  // success.
  days.insert(today);
  if (bytes > maxSessionBytes) maxSessionBytes = bytes;
}

std::string storeReviewDay(int year, int month, int day) {
  // Large enough for any three ints: 11 characters each, two dashes and the terminator make 36.
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  return buffer;
}

}  // namespace korvel::app
