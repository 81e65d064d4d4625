#include "testing/netns/tun_bridge.h"

#include "platform/wintun/failure.h"
#include "testing/netns/kernel_noise.h"
#include "testing/netns/pump_wait.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace korvel::testing::netns {

using platform::wintun::FailureCode;
using platform::wintun::isFailure;

struct TunBridge::Shared {
  Shared(runtime::Runtime& rt, std::shared_ptr<platform::wintun::Session> s, std::shared_ptr<netstack::ChannelLink> l,
         Options o, std::shared_ptr<platform::wintun::Event> stop, std::shared_ptr<platform::wintun::Event> kick)
      : runtime(rt), session(std::move(s)), link(std::move(l)), options(o), towardStack(o.towardStack),
        towardKernel(o.towardKernel), stopEvent(std::move(stop)), kickEvent(std::move(kick)) {}

  runtime::Runtime& runtime;
  std::shared_ptr<platform::wintun::Session> session;
  std::shared_ptr<netstack::ChannelLink> link;
  Options options;

  std::mutex faultMutex;  // both injectors
  FaultInjector towardStack;
  FaultInjector towardKernel;

  std::shared_ptr<platform::wintun::Event> stopEvent;
  std::shared_ptr<platform::wintun::Event> kickEvent;  // a delayed packet towards the kernel was queued
  runtime::CancelFunc cancelOutbound;
  std::thread pump;
  std::mutex exitMutex;
  std::condition_variable exitCv;
  bool outboundExited = false;
  std::once_flag stopOnce;

  std::atomic<std::uint64_t> toStack{0};
  std::atomic<std::uint64_t> toKernel{0};
  std::atomic<std::uint64_t> noise{0};
  std::atomic<std::uint64_t> writeFailures{0};

  void writeToKernel(std::vector<netstack::PacketBuffer>& packets) {
    for (auto& packet : packets) {
      auto room = session->allocateSendPacket(packet.size());
      if (!room) {
        writeFailures.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
      std::memcpy(room->bytes.data(), packet.bytes().data(), packet.size());
      if (session->sendPacket(*room)) {
        writeFailures.fetch_add(1, std::memory_order_relaxed);
      } else {
        toKernel.fetch_add(1, std::memory_order_relaxed);
      }
    }
    packets.clear();
  }

  void injectToStack(std::vector<netstack::PacketBuffer>& packets) {
    if (packets.empty()) return;
    toStack.fetch_add(packets.size(), std::memory_order_relaxed);
    link->injectBatch(std::move(packets));
    packets.clear();
  }

  // The pump thread: session -> faults -> link, and the due packets of both directions.
  void pumpLoop() {
    const std::array<platform::wintun::WaitHandle, 3> handles{session->readWaitEvent(), stopEvent->handle(),
                                                              kickEvent->handle()};
    std::vector<netstack::PacketBuffer> batch;
    std::vector<netstack::PacketBuffer> due;
    for (;;) {
      if (stopEvent->isSet()) return;
      bool empty = false;
      while (batch.size() < kPumpBatch) {
        auto received = session->receivePacket();
        if (!received) {
          if (!isFailure(received.error(), FailureCode::noMoreItems)) return;  // the session ended
          empty = true;
          break;
        }
        auto packet = netstack::PacketBuffer::copyOf(received->bytes);
        session->releaseReceivePacket(*received);
        if (options.dropKernelNoise && isKernelNoise(packet.bytes())) {
          noise.fetch_add(1, std::memory_order_relaxed);
          continue;
        }
        std::lock_guard lock(faultMutex);
        towardStack.push(std::move(packet), runtime.now(), batch);
      }
      // Reset before looking at the queues, so a packet queued from here on kicks the wait.
      kickEvent->reset();
      std::optional<time::MonoTime> nextDue;
      {
        std::lock_guard lock(faultMutex);
        const auto now = runtime.now();
        towardStack.releaseDue(now, batch);
        towardKernel.releaseDue(now, due);
        nextDue = towardStack.nextDue();
        auto kernelDue = towardKernel.nextDue();
        if (kernelDue && (!nextDue || *kernelDue < *nextDue)) nextDue = kernelDue;
      }
      injectToStack(batch);
      writeToKernel(due);
      if (!empty) continue;
      auto woke = platform::wintun::waitAny(handles, pumpWait(nextDue, runtime.now()));
      if (!woke) return;
    }
  }

  void outboundExit() {
    std::lock_guard lock(exitMutex);
    outboundExited = true;
    exitCv.notify_all();
  }
};

namespace {

// The task towards the kernel: link -> faults -> session.
asio::awaitable<void> outboundLoop(std::shared_ptr<TunBridge::Shared> shared, runtime::CancelToken token) {
  std::vector<netstack::PacketBuffer> batch;
  std::vector<netstack::PacketBuffer> out;
  for (;;) {
    auto next = shared->link->readOutbound(token);
    auto first = co_await std::move(next);
    if (!first) break;
    batch.push_back(std::move(*first));
    shared->link->drain(batch, kPumpBatch - 1);
    bool delayed = false;
    {
      std::lock_guard lock(shared->faultMutex);
      const auto now = shared->runtime.now();
      for (auto& packet : batch) shared->towardKernel.push(std::move(packet), now, out);
      delayed = shared->towardKernel.nextDue().has_value();
    }
    batch.clear();
    shared->writeToKernel(out);
    if (delayed) (void)shared->kickEvent->set();
  }
  shared->outboundExit();
}

}  // namespace

TunBridge::TunBridge(std::shared_ptr<Shared> shared) : _shared(std::move(shared)) {}

runtime::Result<std::unique_ptr<TunBridge>> TunBridge::start(runtime::Runtime& runtime,
                                                             std::shared_ptr<platform::wintun::Session> session,
                                                             std::shared_ptr<netstack::ChannelLink> link,
                                                             Options options) {
  auto stop = platform::wintun::Event::create();
  if (!stop) return stop.error();
  auto kick = platform::wintun::Event::create();
  if (!kick) return kick.error();
  auto shared = std::make_shared<Shared>(runtime, std::move(session), std::move(link), options, std::move(*stop),
                                         std::move(*kick));
  auto [token, cancel] = runtime::CancelToken().withCancel();
  shared->cancelOutbound = cancel;
  runtime.spawn(outboundLoop(shared, token));
  shared->pump = std::thread([raw = shared.get()] { raw->pumpLoop(); });
  return std::make_unique<TunBridge>(std::move(shared));
}

TunBridge::~TunBridge() { stop(); }

void TunBridge::stop() {
  std::call_once(_shared->stopOnce, [this] {
    (void)_shared->stopEvent->set();
    _shared->cancelOutbound();
    if (_shared->pump.joinable()) _shared->pump.join();
    std::unique_lock lock(_shared->exitMutex);
    _shared->exitCv.wait(lock, [this] { return _shared->outboundExited; });
  });
}

TunBridge::Stats TunBridge::stats() const {
  Stats s;
  s.toStack = _shared->toStack.load();
  s.toKernel = _shared->toKernel.load();
  s.noise = _shared->noise.load();
  s.writeFailures = _shared->writeFailures.load();
  std::lock_guard lock(_shared->faultMutex);
  s.towardStack = _shared->towardStack.stats();
  s.towardKernel = _shared->towardKernel.stats();
  return s;
}

}  // namespace korvel::testing::netns
