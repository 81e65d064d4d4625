#include "tools/proxy_engines/adapter_pump.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "lib/runtime/cancel_token.h"
#include "platform/wintun/event.h"
#include "platform/wintun/failure.h"

namespace korvel::tools::proxy_engines {

namespace {

constexpr std::size_t kBatch = 64;
constexpr auto kLongestWait = std::chrono::milliseconds(100);

}  // namespace

struct AdapterPump::Shared {
  runtime::Runtime& runtime;
  std::shared_ptr<platform::wintun::Session> session;
  std::shared_ptr<netstack::ChannelLink> link;
  std::shared_ptr<platform::wintun::Event> stopEvent;
  runtime::CancelFunc cancelOutbound;
  std::thread pump;
  std::mutex exitMutex;
  std::condition_variable exitCv;
  bool outboundExited = false;
  std::atomic<bool> sessionEnded{false};
  std::once_flag stopOnce;

  void writeToSession(std::vector<netstack::PacketBuffer>& packets) {
    for (auto& packet : packets) {
      auto room = session->allocateSendPacket(packet.size());
      if (!room) continue;  // a full ring drops the packet, as a device queue would
      std::memcpy(room->bytes.data(), packet.bytes().data(), packet.size());
      (void)session->sendPacket(*room);
    }
    packets.clear();
  }

  void pumpLoop() {
    const std::array<platform::wintun::WaitHandle, 2> handles{session->readWaitEvent(), stopEvent->handle()};
    std::vector<netstack::PacketBuffer> batch;
    for (;;) {
      if (stopEvent->isSet()) return;
      bool empty = false;
      while (batch.size() < kBatch) {
        auto received = session->receivePacket();
        if (!received) {
          if (!platform::wintun::isFailure(received.error(), platform::wintun::FailureCode::noMoreItems)) {
            sessionEnded = true;
            return;
          }
          empty = true;
          break;
        }
        batch.push_back(netstack::PacketBuffer::copyOf(received->bytes));
        session->releaseReceivePacket(*received);
      }
      if (!batch.empty()) {
        link->injectBatch(std::move(batch));
        batch.clear();
      }
      if (!empty) continue;
      if (!platform::wintun::waitAny(handles, kLongestWait)) return;
    }
  }
};

namespace {

asio::awaitable<void> outboundLoop(std::shared_ptr<AdapterPump::Shared> shared, runtime::CancelToken token) {
  std::vector<netstack::PacketBuffer> batch;
  for (;;) {
    auto next = shared->link->readOutbound(token);
    auto first = co_await std::move(next);
    if (!first) break;
    batch.push_back(std::move(*first));
    shared->link->drain(batch, kBatch - 1);
    shared->writeToSession(batch);
  }
  std::lock_guard lock(shared->exitMutex);
  shared->outboundExited = true;
  shared->exitCv.notify_all();
}

}  // namespace

AdapterPump::AdapterPump(std::shared_ptr<Shared> shared) : _shared(std::move(shared)) {}

runtime::Result<std::unique_ptr<AdapterPump>> AdapterPump::start(runtime::Runtime& runtime,
                                                                 std::shared_ptr<platform::wintun::Session> session,
                                                                 std::shared_ptr<netstack::ChannelLink> link) {
  auto stop = platform::wintun::Event::create();
  if (!stop) return stop.error();
  auto shared = std::shared_ptr<Shared>(
      new Shared{.runtime = runtime, .session = std::move(session), .link = std::move(link), .stopEvent = std::move(*stop)});
  auto [token, cancel] = runtime::CancelToken().withCancel();
  shared->cancelOutbound = cancel;
  runtime.spawn(outboundLoop(shared, token));
  shared->pump = std::thread([raw = shared.get()] { raw->pumpLoop(); });
  return std::make_unique<AdapterPump>(std::move(shared));
}

AdapterPump::~AdapterPump() { stop(); }

bool AdapterPump::running() const { return !_shared->sessionEnded.load(); }

void AdapterPump::stop() {
  std::call_once(_shared->stopOnce, [this] {
    (void)_shared->stopEvent->set();
    _shared->cancelOutbound();
    if (_shared->pump.joinable()) _shared->pump.join();
    std::unique_lock lock(_shared->exitMutex);
    _shared->exitCv.wait(lock, [this] { return _shared->outboundExited; });
  });
}

}  // namespace korvel::tools::proxy_engines
