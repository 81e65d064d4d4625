#include "platform/toolkit/async/unhandled_error.h"

#include <mutex>

#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::toolkit::async {

namespace {

std::mutex& handlerMutex() {
  static std::mutex mutex;
  return mutex;
}

UnhandledErrorHandler& handlerSlot() {
  static UnhandledErrorHandler handler;
  return handler;
}

void writeToLog(const std::exception_ptr& error, const std::string& where) {
  log::error("async", "unhandled " + describe(error) + " (in " + where + ")");
}

}  // namespace

UnhandledErrorHandler setUnhandledErrorHandler(UnhandledErrorHandler handler) {
  std::lock_guard lock(handlerMutex());
  UnhandledErrorHandler previous = std::move(handlerSlot());
  handlerSlot() = std::move(handler);
  return previous;
}

void reportUnhandledError(std::exception_ptr error, const std::string& where) {
  UnhandledErrorHandler handler;
  {
    std::lock_guard lock(handlerMutex());
    handler = handlerSlot();
  }
  // The handler itself must not throw out of here: that would turn a reported failure into a crash.
  try {
    if (handler) {
      handler(error, where);
    } else {
      writeToLog(error, where);
    }
  } catch (...) {
    // Neither the handler nor the log sink may turn a report into a crash: the line goes
    // straight to the standard error sink, past whatever sink failed.
    try {
      const std::string why = describe(std::current_exception());
      log::StderrSink().write({log::Level::Error, "async", "unhandled-error handler failed: " + why});
    } catch (...) {
    }
  }
}

}  // namespace korvel::toolkit::async
