#include "lib/netstack/tcp/strand_call.h"

#include "lib/netstack/tcp/tcp_errors.h"
#include "lib/runtime/conn_wait_list.h"

#include <mutex>

namespace korvel::netstack::tcp {

namespace {

struct Slot {
  std::mutex mutex;
  bool done = false;
  OpenedSocket value;
  runtime::detail::ConnWaitList waiters;

  void set(OpenedSocket v) {
    std::lock_guard lock(mutex);
    if (done) return;
    done = true;
    value = std::move(v);
    waiters.wakeAll();
  }
};

// Answers the slot with the stack-stopped error when the posted call is destroyed
// without having answered it.
struct Guard {
  explicit Guard(std::shared_ptr<Slot> s) : slot(std::move(s)) {}
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  std::shared_ptr<Slot> slot;
  ~Guard() { slot->set(OpenedSocket{nullptr, {}, stackStoppedError()}); }
};

}  // namespace

asio::awaitable<OpenedSocket> openOnStrand(std::shared_ptr<StrandGate> gate,
                                           std::function<OpenedSocket(TcpProtocol&)> open) {
  auto slot = std::make_shared<Slot>();
  {
    auto guard = std::make_shared<Guard>(slot);
    gate->post([guard, open = std::move(open)](TcpProtocol& protocol) { guard->slot->set(open(protocol)); });
  }
  co_await slot->waiters.wait(slot->mutex, [&slot] { return slot->done; });
  std::lock_guard lock(slot->mutex);
  co_return slot->value;
}

}  // namespace korvel::netstack::tcp
