#include <utility>

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/select.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/session/session.h"

namespace korvel::core::draxo {
namespace {

// After this many frames in a row without data, one waiting data frame goes first.
constexpr int kDataTurnAfter = 8;

Frame counterFrame(Type type, std::uint64_t flowId, std::uint64_t value) {
  return Frame{type, 0, flowId, PayloadBuffer::copyOf(counterPayload(value))};
}

bool isDataItem(Type type) { return type == Type::Data || type == Type::Datagram || type == Type::FIN; }

void deliver(outbound& item, runtime::Error result) {
  if (item.done) item.done->trySend(std::move(result));
}

}  // namespace

// The coalesced frame to write next: the pending ping, the session grant, then one flow's
// grant. Grants count as sent only once written, so a lost write offers them again.
std::optional<outbound> Session::nextState() {
  std::lock_guard lock(mu);
  if (pingPending) {
    pingPending = false;
    return outbound{counterFrame(Type::Ping, 0, pingToken), std::nullopt, nullptr};
  }
  if (creditPending > creditSent) return outbound{counterFrame(Type::ConnectionCredit, 0, creditPending), std::nullopt, nullptr};
  for (const auto& [id, flow] : flows) {
    if (!flow->terminal && flow->creditPending > flow->creditSent)
      return outbound{counterFrame(Type::FlowCredit, id, flow->creditPending), std::nullopt, nullptr};
  }
  return std::nullopt;
}

// Frames of flows that ended before the writer reached them are not written.
bool Session::dropLocked(const outbound& item) {
  const Type type = item.frame.Type;
  auto found = flows.find(item.frame.FlowID);
  const Flow* registered = found == flows.end() ? nullptr : found->second.get();
  if (isDataItem(type) || type == Type::FlowCredit) return registered == nullptr || registered->terminal;
  if (!item.owner) return false;
  if (type == Type::OpenOK) return registered != item.owner.get() || item.owner->terminal;
  if (type == Type::OpenErr || type == Type::Reset) return registered != item.owner.get() || item.owner->closeSent;
  return false;
}

void Session::wroteLocked(const Frame& frame, std::shared_ptr<Flow>& finWrittenFor) {
  writeStarted = time::MonoTime{};
  wireSent += HeaderSize + frame.Payload.size();
  auto found = frame.FlowID == 0 ? flows.end() : flows.find(frame.FlowID);
  switch (frame.Type) {
    case Type::ConnectionCredit:
      creditSent = counterFromPayload(frame.Payload.view());
      break;
    case Type::FlowCredit:
      if (found != flows.end()) found->second->creditSent = counterFromPayload(frame.Payload.view());
      break;
    case Type::Ping:
      if (counterFromPayload(frame.Payload.view()) == pingToken) pingAt = rt.now();
      break;
    case Type::FIN:
      if (found != flows.end()) {
        found->second->finWritten = true;
        finWrittenFor = found->second;
      }
      break;
    default:
      break;
  }
}

asio::awaitable<void> Session::writer(std::shared_ptr<Session> s) {
  int burst = 0;
  bool stateTurn = true;
  while (!s->ctx.isDone()) {
    std::optional<outbound> item;
    if (burst >= kDataTurnAfter) {
      item = s->data.tryRecv();
      if (item) burst = 0;
    }
    if (!item) {
      if (stateTurn) item = s->nextState();
      if (!item) item = s->controls.tryRecv();
      if (!item) item = s->nextState();
      if (item) {
        ++burst;
        stateTurn = !stateTurn;
      }
    }
    if (!item) {
      runtime::Select select;
      auto& ended = select.done(s->ctx);
      select.wake(s->stateWake);
      auto& dataFrame = select.recv(s->data);
      auto& controlFrame = select.recv(s->controls);
      co_await select.wait();
      if (ended.fired()) break;
      if (dataFrame.fired() && dataFrame.value) {
        item = std::move(dataFrame.value);
        burst = 0;
      } else if (controlFrame.fired() && controlFrame.value) {
        item = std::move(controlFrame.value);
        ++burst;
      } else {
        continue;
      }
    }

    bool drop = false;
    {
      std::lock_guard lock(s->mu);
      if (s->dataWaiters > 0 && isDataItem(item->frame.Type)) s->signalLocked();
      drop = s->dropLocked(*item);
      if (drop) {
        s->unreserveLocked(item->frame);
      } else {
        s->writeStarted = s->rt.now();
      }
    }
    if (drop) {
      deliver(*item, runtime::closedError());
      continue;
    }
    runtime::Error failed = co_await WriteFrame(*s->carrier, item->frame);
    if (failed) {
      deliver(*item, failed);
      s->fail(failed);
      break;
    }
    std::shared_ptr<Flow> finished;
    {
      std::lock_guard lock(s->mu);
      s->wroteLocked(item->frame, finished);
    }
    // The payload goes back to its pool now, before the completion wakes anyone.
    item->frame.Payload.release();
    deliver(*item, {});
    if (finished) finished->finish();
  }
  s->releaseQueuedData();
}

// The writer has ended: what still waits in the data queue is never written.
void Session::releaseQueuedData() {
  // Control frames still queued are abandoned; dropping them lets go of the flows they
  // belong to.
  controls.close();
  overflow.close();
  while (controls.tryRecv() || overflow.tryRecv()) {
  }
  data.close();
  while (std::optional<outbound> item = data.tryRecv()) {
    {
      std::lock_guard lock(mu);
      unreserveLocked(item->frame);
    }
    item->frame.Payload.release();
    deliver(*item, runtime::closedError());
  }
}

}  // namespace korvel::core::draxo
