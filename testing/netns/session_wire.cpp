#include "testing/netns/session_wire.h"

#include "lib/time/system_clock.h"
#include "platform/wintun/failure.h"
#include "testing/netns/pump_wait.h"

#include <array>
#include <cstring>
#include <vector>

namespace korvel::testing::netns {

using platform::wintun::FailureCode;
using platform::wintun::isFailure;

SessionWire::SessionWire(PrivateTag, std::shared_ptr<platform::wintun::Event> stopEvent, Options options,
                         std::shared_ptr<platform::wintun::Session> a, std::shared_ptr<platform::wintun::Session> b)
    : _stop(std::move(stopEvent)), _aToB(a, b, options.aToB), _bToA(b, a, options.bToA) {}

runtime::Result<std::unique_ptr<SessionWire>> SessionWire::start(std::shared_ptr<platform::wintun::Session> a,
                                                                 std::shared_ptr<platform::wintun::Session> b,
                                                                 Options options) {
  auto stopEvent = platform::wintun::Event::create();
  if (!stopEvent) return stopEvent.error();
  auto wire = std::make_unique<SessionWire>(PrivateTag{}, std::move(*stopEvent), options, std::move(a), std::move(b));
  auto* raw = wire.get();
  raw->_aToB.thread = std::thread([raw] { raw->run(raw->_aToB); });
  raw->_bToA.thread = std::thread([raw] { raw->run(raw->_bToA); });
  return wire;
}

SessionWire::~SessionWire() { stop(); }

void SessionWire::stop() {
  std::call_once(_stopOnce, [this] {
    (void)_stop->set();
    for (auto* direction : {&_aToB, &_bToA}) {
      if (direction->thread.joinable()) direction->thread.join();
    }
  });
}

void SessionWire::forward(Direction& direction, std::span<const std::byte> packet) {
  auto room = direction.to->allocateSendPacket(packet.size());
  if (!room) {
    direction.writeFailures.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  std::memcpy(room->bytes.data(), packet.data(), packet.size());
  if (direction.to->sendPacket(*room)) {
    direction.writeFailures.fetch_add(1, std::memory_order_relaxed);
  } else {
    direction.forwarded.fetch_add(1, std::memory_order_relaxed);
  }
}

void SessionWire::run(Direction& direction) {
  const std::array<platform::wintun::WaitHandle, 2> handles{direction.from->readWaitEvent(), _stop->handle()};
  const bool faulty = direction.plan.active();
  auto& clock = time::SystemClock::instance();
  std::vector<netstack::PacketBuffer> due;
  for (;;) {
    if (_stop->isSet()) return;
    bool empty = false;
    for (std::size_t n = 0; n < kPumpBatch; ++n) {
      auto received = direction.from->receivePacket();
      if (!received) {
        if (!isFailure(received.error(), FailureCode::noMoreItems)) return;  // the session ended
        empty = true;
        break;
      }
      if (!faulty) {
        forward(direction, received->bytes);
        direction.from->releaseReceivePacket(*received);
        continue;
      }
      auto packet = netstack::PacketBuffer::copyOf(received->bytes);
      direction.from->releaseReceivePacket(*received);
      std::lock_guard lock(direction.faultMutex);
      direction.injector.push(std::move(packet), clock.now(), due);
    }
    std::optional<time::MonoTime> nextDue;
    if (faulty) {
      {
        std::lock_guard lock(direction.faultMutex);
        direction.injector.releaseDue(clock.now(), due);
        nextDue = direction.injector.nextDue();
      }
      for (auto& packet : due) forward(direction, packet.bytes());
      due.clear();
    }
    if (!empty) continue;
    if (!platform::wintun::waitAny(handles, pumpWait(nextDue, clock.now()))) return;
  }
}

SessionWire::Stats SessionWire::stats() const {
  Stats s;
  const std::pair<const Direction*, DirectionStats*> both[] = {{&_aToB, &s.aToB}, {&_bToA, &s.bToA}};
  for (const auto& [direction, out] : both) {
    out->forwarded = direction->forwarded.load();
    out->writeFailures = direction->writeFailures.load();
    std::lock_guard lock(direction->faultMutex);
    out->faults = direction->injector.stats();
  }
  return s;
}

}  // namespace korvel::testing::netns
