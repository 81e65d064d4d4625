/*
 * Runs the DNS over TCP server behind one end of an in-process pipe. One task reads
 * length-prefixed queries and picks a path for each: an immediate reply, a separate task for
 * override names, or a tunnel connection that is dialled on the first query needing it. Replies
 * from these paths meet in one bounded queue, and a single writer task sends them, so frames
 * cannot interleave. When the reader or the writer stops, or the application closes its end, the
 * shared token is cancelled and the whole relay shuts down.
 */
#include "native/draxo/localnet/split_tcp_dns.h"
#include "lib/runtime/conn_io.h"

#include "lib/runtime/chan.h"
#include "lib/runtime/conn_wrapper.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/task_group.h"
#include "native/draxo/dnswire/dns_message.h"
#include "native/draxo/dnswire/dns_tcp_frame.h"
#include "native/draxo/localnet/local_names.h"

#include <atomic>
#include <mutex>

namespace korvel::core::localnet {
namespace {

// One item for the writer: a whole frame (owned, or a view of a producer's storage that
// stays valid until `consumed`), or the reply reader's error.
struct splitTCPDNSReply {
  // An owned frame has at least its two length bytes, so an empty one tells the writer to send the
  // view instead.
  DnsBytes owned;
  std::span<const std::byte> view;
  std::optional<runtime::Chan<bool>> consumed;
  runtime::Error err;
};

// Puts the big-endian 16-bit length before the message: 300 bytes give 01 2C and a frame of 302.
// The message's size must fit in those 16 bits.
DnsBytes framed(std::span<const std::byte> message) {
  DnsBytes frame;
  frame.reserve(message.size() + dnswire::kDnsTcpLengthBytes);
  frame.push_back(std::byte{static_cast<std::uint8_t>(message.size() >> 8)});
  frame.push_back(std::byte{static_cast<std::uint8_t>(message.size() & 0xFF)});
  frame.insert(frame.end(), message.begin(), message.end());
  return frame;
}


// Shared by the application's connection and the relay's tasks. A shared pointer must own it
// before `start`, which hands a reference to both tasks.
class relayState : public std::enable_shared_from_this<relayState> {
 public:
  relayState(runtime::Runtime& rt, splitDNSAccess d, std::shared_ptr<runtime::Conn> own,
             std::shared_ptr<runtime::Conn> peer)
      : _rt(rt),
        _d(std::move(d)),
        _own(std::move(own)),
        peer(std::move(peer)),
        workers(rt, runtime::CancelToken::background()),
        readState(rt.clock()),
        responses(kRelayReplyQueue) {}

  void start() {
    workers.spawn(readQueries(shared_from_this()));
    workers.spawn(writeReplies(shared_from_this()));
  }

  // May run more than once and from different tasks. The token is cancelled before the lock is
  // taken: a dial that finishes meanwhile either sees the cancelled token under the same lock, or
  // has already stored its connection to be closed here.
  void shutdown() {
    workers.cancel();
    (void)peer->close();
    (void)_own->close();
    std::lock_guard lock(mu);
    if (upstream) (void)upstream->close();
  }

  void discardQueued() {
    while (auto item = responses.tryRecv()) {
      if (item->consumed) (void)item->consumed->trySend(true);
    }
  }

 private:
  const runtime::CancelToken& ctx() const { return workers.token(); }

  // Waits while the queue is full; false means the send failed, as when the relay has shut down,
  // and the caller gives up.
  asio::awaitable<bool> queue(splitTCPDNSReply reply) {
    auto error = co_await responses.send(std::move(reply), ctx());
    co_return !error;
  }

  bool takeLocalSlot() {
    if (!_d.localNet) return false;
    // The count is raised first and given back on refusal, so concurrent callers cannot share the
    // last slot: with two taken, fetch_add returns 2 and the attempt fails.
    if (localSlots.fetch_add(1) >= localDNSTCPWorkers) {
      localSlots.fetch_sub(1);
      return false;
    }
    return true;
  }

  static asio::awaitable<void> readQueries(std::shared_ptr<relayState> self);
  static asio::awaitable<bool> forward(std::shared_ptr<relayState> self, std::span<const std::byte> query);
  static asio::awaitable<void> answerOverride(std::shared_ptr<relayState> self, DnsBytes query);
  static asio::awaitable<void> readReplies(std::shared_ptr<relayState> self, std::shared_ptr<runtime::Conn> tunnel);
  static asio::awaitable<void> writeReplies(std::shared_ptr<relayState> self);

  runtime::Runtime& _rt;
  const splitDNSAccess _d;
  const std::shared_ptr<runtime::Conn> _own;
  const std::shared_ptr<runtime::Conn> peer;
  runtime::TaskGroup workers;
  // Used by `forward`, which refreshes the idle limit with a query, and by `readReplies`, which
  // reads under that limit.
  dnswire::dnsTCPReadState readState;
  runtime::Chan<splitTCPDNSReply> responses;
  std::atomic<int> localSlots{0};

  std::mutex mu;
  std::shared_ptr<runtime::Conn> upstream;
};

asio::awaitable<void> relayState::readQueries(std::shared_ptr<relayState> self) {
  std::array<std::byte, dnswire::kDnsTcpLengthBytes> length{};
  DnsBytes buffer(kRelayMaxQueryBytes);
  for (;;) {
    if (auto error = co_await runtime::readFull(*self->peer, length)) break;
    const std::size_t size = (std::size_t{std::to_integer<std::uint8_t>(length[0])} << 8) |
                             std::to_integer<std::uint8_t>(length[1]);
    // The upper limit also keeps the read below inside the buffer.
    if (size < kRelayMinQueryBytes || size > kRelayMaxQueryBytes) break;
    const std::span<std::byte> query(buffer.data(), size);
    if (auto error = co_await runtime::readFull(*self->peer, query)) break;

    std::optional<DnsBytes> answer;
    if (self->_d.localDNSAnswer) {
      auto local = self->_d.localDNSAnswer(query);
      if (!local) break;
      answer = std::move(local).value();
    }
    if (!answer) {
      const auto name = dnswire::dnsQueryName(query);
      // Without `rawLocalDNS`, a query whose name cannot be read goes through the tunnel instead.
      if (!name && self->_d.rawLocalDNS) break;
      // An engaged result counts even if its list is empty, so an override name never falls
      // through to the tunnel.
      const bool covered = name && self->_d.localNet && self->_d.localNet->explicitServers(*name);
      if (name && (covered || self->_d.rawLocalDNS)) {
        if (self->takeLocalSlot()) {
          // The task needs its own copy, since the loop reads the next query into the same buffer.
          // Reading goes on meanwhile, so replies may leave in another order than their queries.
          self->workers.spawn(answerOverride(self, DnsBytes(query.begin(), query.end())));
          continue;
        }
        // Both slots are taken, or `rawLocalDNS` is set without a router: the query fails at once
        // instead of holding up the reader.
        answer = dnswire::localDNSServfail(query);
        if (!answer) break;
      }
    }
    if (answer) {
      splitTCPDNSReply item{.owned = framed(*answer)};
      bool queued = co_await self->queue(std::move(item));
      if (!queued) break;
      continue;
    }
    bool forwarded = co_await forward(self, query);
    if (!forwarded) break;
  }
  self->shutdown();
}

// Only the query reader awaits this, one query at a time, so two dials cannot overlap. False ends
// the relay.
asio::awaitable<bool> relayState::forward(std::shared_ptr<relayState> self, std::span<const std::byte> query) {
  std::shared_ptr<runtime::Conn> tunnel;
  {
    std::lock_guard lock(self->mu);
    tunnel = self->upstream;
  }
  if (!tunnel) {
    if (!self->_d.vpnDial) co_return false;
    auto limited = self->ctx().withTimeout(self->_rt, kRelayDialLimit);
    auto dialled = co_await self->_d.vpnDial(limited.token, "tcp", std::string(kTunnelResolver));
    limited.cancel();
    if (!dialled) {
      // A tunnel that refuses at once (no carrier, a dial error) fails this query in the
      // open and the next query dials again; a dial that ran out of time ends the relay
      // without a reply, and the client's resolver retries.
      if (dialled.error().isTimeout() || self->ctx().isDone()) co_return false;
      auto failed = dnswire::localDNSServfail(query);
      if (!failed) co_return false;
      splitTCPDNSReply item{.owned = framed(*failed)};
      bool queued = co_await self->queue(std::move(item));
      co_return queued;
    }
    tunnel = std::move(dialled).value();
    {
      std::lock_guard lock(self->mu);
      if (self->ctx().isDone()) {
        (void)tunnel->close();
        co_return false;
      }
      self->upstream = tunnel;
    }
    self->workers.spawn(readReplies(self, tunnel));
  }
  if (auto error = tunnel->setWriteDeadline(self->_rt.now() + kRelayWriteLimit)) co_return false;
  if (auto error = self->readState.refreshIdle(*tunnel, kRelayReplyIdle)) co_return false;
  auto written = co_await dnswire::writeDNSTCPFrame(*tunnel, query);
  co_return !written;
}

asio::awaitable<void> relayState::answerOverride(std::shared_ptr<relayState> self, DnsBytes query) {
  auto answer = co_await self->_d.localNet->explicitAnswer(self->ctx(), query);
  // Under `rawLocalDNS` a name without an override comes here too, and gets SERVFAIL rather than a
  // trip through the tunnel.
  if (!answer) answer = dnswire::localDNSServfail(query);
  if (answer) {
    runtime::Chan<bool> consumed(1);
    splitTCPDNSReply item{.owned = framed(*answer), .consumed = consumed};
    bool queued = co_await self->queue(std::move(item));
    // The slot stays taken until the frame is out, so at most two answers are in flight.
    if (queued) (void)co_await consumed.recv(self->ctx());
  }
  // Gives back the slot that `readQueries` took, also when no reply could be queued.
  self->localSlots.fetch_sub(1);
}

asio::awaitable<void> relayState::readReplies(std::shared_ptr<relayState> self, std::shared_ptr<runtime::Conn> tunnel) {
  DnsBytes storage(dnswire::kDnsTcpFrameStorageBytes);
  for (;;) {
    auto message = co_await self->readState.readFrame(*tunnel, storage, kRelayReplyIdle, kRelayReplyPartial);
    if (!message) {
      // The error travels through the same queue, so replies queued before it are written first;
      // the writer then shuts the relay down instead of dialling again.
      splitTCPDNSReply item{.err = message.error()};
      (void)co_await self->queue(std::move(item));
      co_return;
    }
    runtime::Chan<bool> consumed(1);
    // The message excludes the length prefix but the view includes it: a 60-byte message gives a
    // 62-byte frame.
    const std::span<const std::byte> frame(storage.data(), message->size() + dnswire::kDnsTcpLengthBytes);
    splitTCPDNSReply item{.view = frame, .consumed = consumed};
    bool queued = co_await self->queue(std::move(item));
    if (!queued) co_return;
    // The storage is read into again only once the writer is done with it.
    auto taken = co_await consumed.recv(self->ctx());
    if (!taken) co_return;
  }
}

asio::awaitable<void> relayState::writeReplies(std::shared_ptr<relayState> self) {
  for (;;) {
    auto item = co_await self->responses.recv(self->ctx());
    if (!item || item->err) break;
    const std::span<const std::byte> frame = item->owned.empty() ? item->view : std::span<const std::byte>(item->owned);
    auto written = co_await self->peer->write(frame);
    // Signalled after a failed write as well, so the producer stops waiting.
    if (item->consumed) (void)item->consumed->trySend(true);
    if (written.error) break;
  }
  self->shutdown();
}

// The application's end of the pipe; closing it, or dropping it, shuts the relay down.
class splitTCPDNS final : public runtime::ConnWrapper {
 public:
  splitTCPDNS(std::shared_ptr<runtime::Conn> own, std::shared_ptr<relayState> state)
      : ConnWrapper(std::move(own)), _state(std::move(state)) {}
  // The tasks hold the state themselves, so releasing this reference alone would not stop them.
  ~splitTCPDNS() override { _state->shutdown(); }

  runtime::Error close() override {
    _state->shutdown();
    _state->discardQueued();
    return {};
  }

 private:
  std::shared_ptr<relayState> _state;
};

}  // namespace

std::shared_ptr<runtime::Conn> newSplitTCPDNS(runtime::Runtime& rt, splitDNSAccess dialer) {
  runtime::PipeEnds ends = runtime::makePipe(rt);
  auto state = std::make_shared<relayState>(rt, std::move(dialer), ends.first, ends.second);
  state->start();
  return std::make_shared<splitTCPDNS>(ends.first, std::move(state));
}

}  // namespace korvel::core::localnet
