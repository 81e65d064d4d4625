// App errors: the "app_error" event with its per-process occurrence registry, and the hook
// that routes every error nobody handled (in the UI framework or in asynchronous work) into
// it.

#include <memory>
#include <string_view>

#include "app/services/call_results/app_error_metadata.h"
#include "app/services/quality/events/connection_events.h"
#include "app/services/quality/events/connection_events_send.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::app {

namespace async = toolkit::async;
using namespace connection_events_detail;

namespace {

constexpr std::size_t kErrorChars = 1000;
constexpr std::size_t kWhereChars = 120;
constexpr std::size_t kStackChars = 4000;
constexpr std::size_t kStackLines = 20;

// Set while an error is being reported: an error inside the report never reports itself.
thread_local bool reporting = false;

// The first lines of a stack text.
std::string firstLines(std::string_view text, std::size_t count) {
  std::size_t from = 0;
  for (std::size_t line = 0; line < count; ++line) {
    const std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) break;
    if (line + 1 == count) return std::string(text.substr(0, end));
    from = end + 1;
  }
  return std::string(text);
}

// The places the UI framework reports from (build, layout, input and focus handling); any
// other unhandled error comes from asynchronous work.
bool fromUiFramework(std::string_view where) {
  static constexpr std::string_view kUiPlaces[] = {
      "build of ",          "layout of ",         "paint of ",       "unmount of ",        "dispose of ",
      "frame",              "pointer ",           "key event handler", "focus ",         "mouse region callback",
      "binding observer"};
  for (std::string_view place : kUiPlaces) {
    if (where.substr(0, place.size()) == place) return true;
  }
  return false;
}

void reportUnhandled(const std::exception_ptr& error, const std::string& where) {
  const std::string text = async::describe(error);
  const std::string stack = "in " + where;
  if (fromUiFramework(where)) {
    ConnectionEvents::appError(text, AppErrorMetadata::kToolkitErrorWhere, AppErrorMetadata::kToolkitErrorCode, stack);
  } else {
    ConnectionEvents::appError(text, "platform", "unhandled_platform_error", stack);
  }
}

}  // namespace

void ConnectionEvents::appError(const std::string& error, const std::string& place, const std::string& code,
                                const std::optional<std::string>& stack) {
  if (reporting) return;
  reporting = true;
  try {
    State& s = state();
    const std::string errorText = cap(scrub(error), kErrorChars).value_or("");
    const std::string key = place + "|" + errorText;
    const time::WallTime at = now();
    const std::string atText = isoUtc(at);
    const auto earlier = s.appErrorsSeen.find(key);
    const bool repeated = earlier != s.appErrorsSeen.end();
    const int index = repeated ? earlier->second.occurrenceIndex : 0;
    const std::string firstSeen = repeated ? earlier->second.firstSeenAt : atText;

    json::Json props = json::Json::object();
    props["error"] = errorText;
    props["code"] = code;
    props["where"] = cap(place, kWhereChars).value_or("");
    if (!repeated && stack) props["stack"] = cap(scrub(firstLines(*stack, kStackLines)), kStackChars).value_or("");
    props["occurrence_count"] = 1;
    props["occurrence_index"] = index + 1;
    props["repeated"] = repeated;
    props["first_seen_at"] = firstSeen;
    props["last_seen_at"] = atText;
    s.appErrorsSeen[key] = AppErrorSeen{.firstSeenAt = firstSeen, .occurrenceIndex = index + 1};
    send("app_error", props).ignore();
  } catch (...) {
  }
  reporting = false;
}

void ConnectionEvents::installErrorHooks() {
  State& s = state();
  if (s.hooksInstalled) return;
  s.hooksInstalled = true;
  async::Executor* loop = async::Executor::current();
  const std::shared_ptr<async::Executor::Remote> remote = loop != nullptr ? loop->remote() : nullptr;
  auto previous = std::make_shared<async::UnhandledErrorHandler>();
  *previous = async::setUnhandledErrorHandler([previous, remote](std::exception_ptr error, const std::string& where) {
    // The handler installed before sees the error first (without one: the log line the
    // default handler writes).
    if (*previous) {
      (*previous)(error, where);
    } else {
      log::error("async", "unhandled " + async::describe(error) + " (in " + where + ")");
    }
    if (reporting) return;
    async::Executor* here = async::Executor::current();
    if (here != nullptr && here->isCurrentThread()) {
      reportUnhandled(error, where);
    } else if (remote) {
      remote->post([error, where] { reportUnhandled(error, where); });
    }
  });
}

bool ConnectionEvents::errorHooksInstalled() { return state().hooksInstalled; }

}  // namespace korvel::app
