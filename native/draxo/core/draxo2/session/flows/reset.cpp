#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/assoc2.h"
#include "native/draxo/core/draxo2/session/flows/ctrl_write.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo2 {
namespace {

// A flow's error for a reset code: 0 is an orderly end, the closed-connection error.
runtime::Error resetError(draxo::Code code) { return code == draxo::Normal ? runtime::closedError() : code.err(); }

asio::awaitable<void> sendReset(std::shared_ptr<Session> s, std::uint32_t id, draxo::Code code) {
  ctrlMsg reset = codeCtrl(ctrlType::cReset, id, code);
  (void)co_await s->sendCtrl(std::move(reset));
}

// Clears `opening` of a flow and wakes its opener when the open was still pending.
template <class Flow>
void settleOpen(Flow& f) {
  bool wasOpening = false;
  {
    std::lock_guard lock(f.mu);
    wasOpening = f.opening;
    f.opening = false;
  }
  if (wasOpening && !f.openDone.token.isDone()) f.openDone.cancel();
}

}  // namespace

void Session::resetFlow(std::uint32_t flowID, draxo::Code code) {
  if (flowID == 0) return;
  streamRef st;
  {
    std::lock_guard lock(mu);
    if (auto it = streams.find(flowID); it != streams.end()) st = it->second;
  }
  if (st) {
    resetStream(st, code, false);
    return;
  }
  std::shared_ptr<assoc> a;
  {
    std::shared_lock lock(amu);
    if (auto it = assocs.find(flowID); it != assocs.end()) a = it->second;
  }
  if (a) resetAssoc(a, code, false);
}

void Session::resetStream(const streamRef& st, draxo::Code code, bool send) {
  if (!st || st->ctrl) return;
  std::vector<finalMsg> taken;
  {
    std::lock_guard lock(mu);
    if (st->removed) return;
    removeStream(st, 0, false);
    taken.swap(finals);
  }
  st->fail(resetError(code));
  settleOpen(*st);
  if (send) rt.spawn(sendReset(shared_from_this(), st->id, code));
  sendFinals(std::move(taken));
  wake();
}

void Session::resetAssoc(const std::shared_ptr<assoc>& a, draxo::Code code, bool send) {
  if (!a) return;
  {
    std::unique_lock lock(amu);
    if (a->removed) return;
    a->removed = true;
    if (auto it = assocs.find(a->id); it != assocs.end() && it->second == a) assocs.erase(it);
  }
  a->fail(resetError(code));
  settleOpen(*a);
  if (send) rt.spawn(sendReset(shared_from_this(), a->id, code));
}

}  // namespace korvel::core::draxo2
