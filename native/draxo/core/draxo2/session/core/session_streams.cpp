// The stream table: removal with tombs, and the hand-off queues through which other tasks
// give streams to the pump.
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"

namespace korvel::core::draxo2 {

void Session::removeStream(const streamRef& st, std::uint32_t cum, bool keepTomb) {
  if (!st || st->removed) return;
  st->removed = true;
  const time::MonoTime t = now();
  creditRetired(st, t);
  auto it = streams.find(st->id);
  if (it != streams.end() && it->second == st) streams.erase(it);
  sendSet.remove(st);
  ackSet.remove(st);
  unackSet.remove(st);
  ackWatch.remove(st);
  if (st->pinned && st->pinned->homes > 0) --st->pinned->homes;
  st->releaseSend();
  if (keepTomb) {
    tombs[st->id] = tomb{cum, t};
    tombOrder.push_back(st->id);
    while (tombOrder.size() > maxTombs) {
      tombs.erase(tombOrder.front());
      tombOrder.pop_front();
    }
  }
}

void Session::queueSend(streamRef st) {
  {
    std::lock_guard lock(qmu);
    sQ.push_back(std::move(st));
  }
  wake();
}

void Session::queueAck(streamRef st) {
  {
    std::lock_guard lock(qmu);
    aQ.push_back(std::move(st));
  }
  wake();
}

void Session::drainQueues() {
  std::vector<streamRef> sends, ackers;
  {
    std::lock_guard lock(qmu);
    sends.swap(sQ);
    ackers.swap(aQ);
  }
  for (const auto& st : sends) {
    if (!st->removed) sendSet.add(st);
  }
  for (const auto& st : ackers) {
    if (st->removed) continue;
    st->needAck();
    ackSet.add(st);
  }
}

}  // namespace korvel::core::draxo2
