#include "app/services/caches/cache_reseal.h"

#include <exception>
#include <utility>

#include "app/services/caches/cache_file_read.h"
#include "app/services/caches/cache_sealer.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

bool wanted(const ResealRequest& request) { return !request.stillWanted || request.stillWanted(); }

Task<ResealOutcome> resealTask(ResealRequest request) {
  std::string text;
  if (request.text) {
    text = *request.text;
  } else {
    const Future<std::optional<std::string>> read = readCacheFile(request.files, request.path, request.maxBytes);
    const std::optional<std::string> stored = co_await read;
    if (!stored) co_return ResealOutcome::leftAlone;
    text = *stored;
  }
  if (CacheSealer::isSealed(text)) co_return ResealOutcome::alreadySealed;
  if (text.empty() || (request.isContent && !request.isContent(text))) co_return ResealOutcome::leftAlone;
  if (!wanted(request)) co_return ResealOutcome::superseded;

  const Future<std::optional<std::string>> sealing = CacheSealer::seal(text);
  const std::optional<std::string> sealed = co_await sealing;
  // Memory-only mode answers the text unchanged: that is no key for a file either.
  if (!sealed || !CacheSealer::isSealed(*sealed)) co_return ResealOutcome::noKey;
  if (!wanted(request)) co_return ResealOutcome::superseded;

  const std::string temporary = request.path + std::string(kResealTemporarySuffix);
  std::exception_ptr failure;
  bool replaced = false;
  try {
    const Future<void> written = request.files->writeAndFlush(temporary, *sealed, kOwnerOnly);
    co_await written;
    if (wanted(request)) {
      const Future<void> moved = request.files->rename(temporary, request.path);
      co_await moved;
      replaced = true;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (replaced) co_return ResealOutcome::sealed;
  const Future<void> dropped = removeIfPresent(request.files, temporary);
  co_await dropped;
  if (failure) std::rethrow_exception(failure);
  co_return ResealOutcome::superseded;
}

}  // namespace

Future<ResealOutcome> resealPlainFile(ResealRequest request) { return resealTask(std::move(request)); }

}  // namespace korvel::app
