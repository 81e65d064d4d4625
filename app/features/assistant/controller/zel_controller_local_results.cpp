// ZelController: the queue of local results (how device actions ended) and its delivery to
// the server, oldest first, one delivery at a time.

#include <algorithm>
#include <utility>

#include "app/features/assistant/zel_controller.h"
#include "app/services/assistant/zel_request_failure.h"
#include "lib/text/percent_encoding.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// ^[A-Za-z0-9_]{1,64}$
bool sendableErrorCode(std::string_view code) {
  // The ranges are spelled out, so the answer does not depend on the locale. A code of 64
  // characters passes, one of 65 does not, and "E-1" fails on its hyphen.
  if (code.empty() || code.size() > 64) return false;
  return std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Statuses with which the server refuses a result for good.
bool refusedForGood(const std::optional<int>& status) {
  // An empty status equals none of these, so a failure without one keeps the result queued. A 404
  // drops it, a 500 keeps it.
  return status == 400 || status == 404 || status == 409 || status == 410;
}

}  // namespace

// Queues how a device action ended and starts a delivery. Actions that need confirmation, other
// kinds and a lapsed account are passed over. An unsendable error code is left out, but the status
// still goes.
void ZelController::_reportLocal(const ZelActionPtr& action, std::string_view status, const AccountRequestScope& scope,
                                 std::optional<std::string> errorCode) {
  if (!scope.isCurrent() || action->requiresConfirmation || !isZelDeviceKind(action->kind)) return;
  json::Json body = json::Json::object();
  body["status"] = std::string(status);
  if (errorCode && sendableErrorCode(*errorCode)) body["error_code"] = *errorCode;
  auto entry = std::make_shared<const LocalResult>(LocalResult{.accountScope = scope, .body = std::move(body)});
  auto it = std::find_if(_localResults.begin(), _localResults.end(), [&](const auto& e) { return e.first == action->id; });
  if (it != _localResults.end()) {
    // A newer result takes the old one's place in the order. Because it is a new object, a post
    // still running for the old one no longer matches it.
    it->second = std::move(entry);
  } else {
    _localResults.emplace_back(action->id, std::move(entry));
  }
  flushLocalResults().ignore();
}

bool ZelController::_holdsLocalResult(const std::string& id) const {
  return std::any_of(_localResults.begin(), _localResults.end(), [&](const auto& e) { return e.first == id; });
}

// Entries are compared by pointer, not by content, so finishing an old post cannot remove a newer
// result queued under the same id.
bool ZelController::_evictExact(const std::string& id, const LocalResultPtr& entry) {
  auto it = std::find_if(_localResults.begin(), _localResults.end(),
                         [&](const auto& e) { return e.first == id && e.second == entry; });
  if (it == _localResults.end()) return false;
  _localResults.erase(it);
  return true;
}

std::vector<std::string> ZelController::queuedLocalResultIds() const {
  std::vector<std::string> ids;
  for (const auto& [id, entry] : _localResults) ids.push_back(id);
  return ids;
}

async::Future<void> ZelController::flushLocalResults() {
  if (_localFlush) return *_localFlush;
  const int generation = _generation;
  async::Future<void> delivery = _sendLocalResults(this, generation).future();
  // With nothing to wait for, as with an empty queue, the delivery is complete already and is not
  // kept as the running one.
  if (delivery.isReady()) return delivery;
  _localFlush = delivery;
  delivery.onComplete([this, generation](const async::Future<void>&) {
    // After a change of generation _localFlush may belong to a newer delivery, so an old
    // completion leaves it alone.
    if (_generation == generation) _localFlush.reset();
  });
  return delivery;
}

// Works from the front until the queue is empty, the generation changes or a post fails in a way
// worth trying again. A failed post is not thrown on, so a caller awaiting the flush continues
// with results possibly still queued.
async::Task<> ZelController::_sendLocalResults(ZelController* self, int generation) {
  while (!self->_localResults.empty()) {
    if (self->_generation != generation) co_return;
    // Copies, not references: the queue can change during the post, and the shared pointer keeps
    // this entry alive until the comparison afterwards.
    const auto [id, entry] = self->_localResults.front();
    if (!entry->accountScope.isCurrent()) {
      self->_evictExact(id, entry);
      continue;
    }
    // A newer result for the same action makes this post stale.
    const CurrencyTest stillThis = [self, generation, id, entry] {
      if (self->_generation != generation) return false;
      return std::any_of(self->_localResults.begin(), self->_localResults.end(),
                         [&](const auto& e) { return e.first == id && e.second == entry; });
    };
    const Transport transport = self->_ownedTransport(entry->accountScope, stillThis);
    std::exception_ptr failure;
    try {
      async::Task<json::Json> call =
          transport("actions/" + text::percentEncodeComponent(id) + "/result", "POST", entry->body);
      co_await call;
    } catch (...) {
      failure = std::current_exception();
    }
    // Tested before any eviction, because after a change of generation the queue is no longer this
    // delivery's to edit.
    if (self->_generation != generation) co_return;
    if (!failure) {
      self->_evictExact(id, entry);
      continue;
    }
    // The account may have lapsed while the post ran; its result is dropped instead of being kept
    // for another try.
    if (!entry->accountScope.isCurrent()) {
      self->_evictExact(id, entry);
      continue;
    }
    std::optional<int> status;
    bool requestFailure = false;
    try {
      std::rethrow_exception(failure);
    } catch (const ZelRequestFailure& f) {
      requestFailure = true;
      status = f.statusCode();
    } catch (...) {
    }
    if (requestFailure && refusedForGood(status)) {
      self->_evictExact(id, entry);
      continue;
    }
    // Kept for the next delivery.
    co_return;
  }
}

}  // namespace korvel::app
