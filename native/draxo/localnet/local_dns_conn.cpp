/*
 * Presents a DNS flow as a datagram connection whose replies can come from several sources. A
 * write picks a route by the queried name and returns without waiting for the answer; replies from
 * the upstream pump, the local lookups and the override lookups meet in one bounded channel, from
 * which reads take them. The spawned tasks hold the connection by shared pointer, so it lives
 * until they finish. One mutex covers the state that readers, writers and the pump share, and a
 * one-slot channel makes upstream writes take turns.
 */
#include "native/draxo/localnet/local_dns_conn.h"

#include "lib/runtime/chan.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/dnswire/dns_message.h"
#include "native/draxo/localnet/local_net_router.h"

#include <cstring>
#include <map>
#include <mutex>

namespace korvel::core::localnet {
namespace {

constexpr std::size_t kDatagramBytes = 65535;
constexpr std::uint8_t kRcodeNoError = 0;
constexpr std::uint8_t kRcodeNameError = 3;

// Big-endian, as on the wire: bytes 0x12 0x34 give 0x1234. The caller must make sure that two
// bytes are there.
std::uint16_t dnsId(const DnsBytes& message) {
  return static_cast<std::uint16_t>((std::to_integer<unsigned>(message[0]) << 8) | std::to_integer<unsigned>(message[1]));
}

// Has to be owned by a shared pointer, because write and startPump call shared_from_this() for the
// tasks they spawn.
class localDNSConn final : public runtime::DatagramConn, public std::enable_shared_from_this<localDNSConn> {
 public:
  localDNSConn(runtime::Runtime& rt, std::shared_ptr<localNetRouter> router, std::shared_ptr<localNetworkRouter> view,
               std::shared_ptr<runtime::Conn> upstream)
      : _rt(rt),
        l(std::move(router)),
        _view(std::move(view)),
        _upstream(std::move(upstream)),
        _life(runtime::CancelToken::background().withCancel()),
        replies(kLocalDNSReplyQueue),
        wmu(1) {}

  // Keeps datagram boundaries: a reply longer than the buffer is cut and its rest is lost, so a
  // 700-byte reply read into 512 bytes returns 512. readDatagram hands out the whole reply.
  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override {
    auto reply = co_await nextReply();
    if (!reply) co_return runtime::IoResult{0, reply.error()};
    const std::size_t count = std::min(buffer.size(), reply->size());
    if (count > 0) std::memcpy(buffer.data(), reply->data(), count);
    co_return runtime::IoResult{count, {}};
  }

  asio::awaitable<runtime::Result<std::vector<std::byte>>> readDatagram() override {
    auto reply = co_await nextReply();
    co_return reply;
  }

  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override;

  runtime::Error close() override {
    // Cancelled before the upstream closes, so a write that fails because of the close finds the
    // token done in forward and queues no SERVFAIL.
    _life.cancel();
    return _upstream->close();
  }

  runtime::ConnAddress localAddress() const override { return _upstream->localAddress(); }
  runtime::ConnAddress remoteAddress() const override { return _upstream->remoteAddress(); }

  runtime::Error setReadDeadline(time::MonoTime at) override {
    std::lock_guard lock(mu);
    deadline = at;
    return {};
  }
  runtime::Error setWriteDeadline(time::MonoTime at) override { return _upstream->setWriteDeadline(at); }

 private:
  const runtime::CancelToken& ctx() const { return _life.token; }
  bool overridesInDialer() const { return _view && _view->overridesInDialer(); }

  asio::awaitable<runtime::Result<DnsBytes>> nextReply();
  asio::awaitable<runtime::IoResult> writeTunnel(DnsBytes query);
  // writeTunnel, and a SERVFAIL for the query when the tunnel refuses it at once.
  asio::awaitable<runtime::IoResult> forward(DnsBytes query);
  void startPump();
  asio::awaitable<void> deliver(DnsBytes reply);

  static asio::awaitable<void> pump(std::shared_ptr<localDNSConn> self);
  static asio::awaitable<void> answerOverride(std::shared_ptr<localDNSConn> self, DnsBytes query);
  static asio::awaitable<void> resolveLocal(std::shared_ptr<localDNSConn> self, DnsBytes query);
  static asio::awaitable<void> retryAfterNameError(std::shared_ptr<localDNSConn> self, DnsBytes query,
                                                   DnsBytes nameError);

  runtime::Runtime& _rt;
  const std::shared_ptr<localNetRouter> l;
  // The same router when it is the concrete one: its view of the physical network.
  const std::shared_ptr<localNetworkRouter> _view;
  const std::shared_ptr<runtime::Conn> _upstream;
  // Cancelled by close and by the pump when the upstream fails; the waits on both channels end
  // with it.
  const runtime::WithCancel _life;
  // With no reader, the delivery after the 32nd waits for room, and while the pump waits there it
  // takes nothing from the upstream.
  runtime::Chan<DnsBytes> replies;
  // Holds one token while a write to the upstream runs.
  runtime::Chan<bool> wmu;

  // Guards deadline, after, pumping and upErr. It is not held across a co_await, since a coroutine
  // may resume on another thread and a mutex must be unlocked by the thread that locked it.
  std::mutex mu;
  time::MonoTime deadline{};
  // Copies of search-suffix queries sent through the tunnel, keyed by DNS ID, kept until a reply
  // with that ID comes or the tunnel refuses the query.
  std::map<std::uint16_t, DnsBytes> after;
  bool pumping = false;
  runtime::Error upErr;
};

asio::awaitable<runtime::IoResult> localDNSConn::write(std::span<const std::byte> data) {
  if (ctx().isDone()) co_return runtime::IoResult{0, runtime::closedError()};
  // Copied because a spawned lookup can still need the bytes after the caller's buffer is gone.
  DnsBytes query(data.begin(), data.end());
  const auto name = dnswire::dnsQueryName(query);

  if (name && l && l->explicitServers(*name)) {
    if (overridesInDialer()) {
      auto written = co_await forward(std::move(query));
      co_return written;
    }
    // The write counts as complete once the task is spawned; the outcome reaches the application
    // as a reply.
    _rt.spawn(answerOverride(shared_from_this(), std::move(query)));
    co_return runtime::IoResult{data.size(), {}};
  }

  localNameKind kind = localNameKind::nameTunnel;
  if (name && _view) {
    const LocalNetworkSnapshot view = _view->snapshot();
    // With no local resolver known, even a name like nas.lan takes the tunnel, as there is nobody
    // to ask locally.
    kind = view.servers.empty() ? localNameKind::nameTunnel : classifyLocalName(*name, view.suffixes);
  }
  switch (kind) {
    case localNameKind::nameLocal:
      _rt.spawn(resolveLocal(shared_from_this(), std::move(query)));
      co_return runtime::IoResult{data.size(), {}};
    case localNameKind::nameLocalAfter: {
      // Stored before the query is forwarded; otherwise a quick reply could reach the pump before
      // its entry exists, and an NXDOMAIN would be passed on without the local retry.
      std::lock_guard lock(mu);
      // A later query with the same ID replaces the earlier one; a full table stores none.
      const std::uint16_t id = dnsId(query);
      // With 64 entries held, a query under a new ID still goes out, but its NXDOMAIN reaches the
      // reader as it is.
      if (after.size() < kLocalDNSPendingAfter || after.contains(id)) after[id] = query;
      break;
    }
    case localNameKind::nameTunnel:
      break;
  }
  auto written = co_await forward(std::move(query));
  co_return written;
}

asio::awaitable<runtime::Result<DnsBytes>> localDNSConn::nextReply() {
  time::MonoTime readDeadline{};
  {
    std::lock_guard lock(mu);
    readDeadline = deadline;
  }
  runtime::Result<DnsBytes> reply = runtime::Error{};
  // A default time value means no deadline; the wait then ends with a reply or with the
  // connection.
  if (readDeadline != time::MonoTime{}) {
    auto timed = ctx().withDeadline(_rt, readDeadline);
    reply = co_await replies.recv(timed.token);
    timed.cancel();
  } else {
    reply = co_await replies.recv(ctx());
  }
  if (reply) co_return reply;
  // A reply queued before the end or the deadline is still handed out.
  if (auto queued = replies.tryRecv()) co_return std::move(*queued);
  // The end of the connection is tested ahead of the deadline, so when both have passed the reader
  // hears the upstream's error, or the closed error if none was stored.
  if (ctx().isDone()) {
    std::lock_guard lock(mu);
    co_return upErr ? upErr : runtime::closedError();
  }
  co_return runtime::deadlineError();
}

asio::awaitable<runtime::IoResult> localDNSConn::forward(DnsBytes query) {
  // The SERVFAIL and the ID are both taken here because the query is moved away by the write
  // below.
  auto failed = dnswire::localDNSServfail(query);
  const std::uint16_t id = query.size() >= 2 ? dnsId(query) : 0;
  auto written = co_await writeTunnel(std::move(query));
  // A query the tunnel could not take at once is failed in the open, so the application
  // hears an answer instead of waiting for one that cannot come; a write that ran out of
  // time gives none, and the application's resolver asks again.
  if (written.error && !written.error.isTimeout() && !ctx().isDone() && failed) {
    {
      std::lock_guard lock(mu);
      // The tunnel did not take this query, so an entry left behind would hold one of the table's
      // places without a reply to free it.
      after.erase(id);
    }
    co_await deliver(std::move(*failed));
  }
  co_return written;
}

asio::awaitable<runtime::IoResult> localDNSConn::writeTunnel(DnsBytes query) {
  // The pump starts with the first query that takes the tunnel, so a flow of purely local names
  // does not read the upstream and is not subject to its idle limit.
  startPump();
  // The channel works as a lock that a coroutine can wait for: the second writer is held in send
  // until the first takes its token out again, or until the connection ends.
  if (auto error = co_await wmu.send(true, ctx())) co_return runtime::IoResult{0, runtime::closedError()};
  auto written = co_await _upstream->write(query);
  (void)wmu.tryRecv();
  co_return written;
}

// The flag is tested and set under one lock and is not cleared again, so a connection runs at most
// one pump.
void localDNSConn::startPump() {
  {
    std::lock_guard lock(mu);
    if (pumping) return;
    pumping = true;
  }
  _rt.spawn(pump(shared_from_this()));
}

asio::awaitable<void> localDNSConn::deliver(DnsBytes reply) {
  // Dropped when the connection ends before there is room.
  (void)co_await replies.send(std::move(reply), ctx());
}

// The one reader of the upstream. The idle limit is renewed ahead of each read, so 60 seconds
// without a datagram fail that read, and the failure ends the whole connection, local lookups
// included.
asio::awaitable<void> localDNSConn::pump(std::shared_ptr<localDNSConn> self) {
  auto* whole = self->_upstream->as<runtime::DatagramReader>();
  for (;;) {
    (void)self->_upstream->setReadDeadline(self->_rt.now() + kLocalDNSUpstreamIdle);
    runtime::Result<DnsBytes> datagram = runtime::Error{};
    if (whole) {
      datagram = co_await whole->readDatagram();
    } else {
      DnsBytes buffer(kDatagramBytes);
      auto read = co_await self->_upstream->read(buffer);
      if (read.error) {
        datagram = read.error;
      } else {
        buffer.resize(read.bytes);
        datagram = std::move(buffer);
      }
    }
    if (!datagram) {
      {
        // Stored before the token is cancelled: a reader woken by the cancel looks at upErr and
        // would report a plain close if it were still empty.
        std::lock_guard lock(self->mu);
        self->upErr = datagram.error();
      }
      self->_life.cancel();
      co_return;
    }
    DnsBytes reply = std::move(datagram).value();
    std::optional<DnsBytes> pending;
    // A datagram shorter than a DNS header is not matched to a query; it is passed on to the
    // reader unchanged.
    if (reply.size() >= dnswire::kDnsHeaderBytes) {
      std::lock_guard lock(self->mu);
      // The entry is removed whatever the reply's code is, so a successful answer frees its place
      // too and a repeated reply finds nothing.
      if (auto it = self->after.find(dnsId(reply)); it != self->after.end()) {
        pending = std::move(it->second);
        self->after.erase(it);
      }
    }
    if (pending && self->_view && dnswire::dnsRcode(reply) == kRcodeNameError) {
      // Runs as a task of its own, so a slow local resolver does not hold up the tunnel's other
      // replies.
      self->_rt.spawn(retryAfterNameError(self, std::move(*pending), std::move(reply)));
      continue;
    }
    co_await self->deliver(std::move(reply));
  }
}

asio::awaitable<void> localDNSConn::answerOverride(std::shared_ptr<localDNSConn> self, DnsBytes query) {
  auto answer = co_await self->l->explicitAnswer(self->ctx(), std::move(query));
  if (answer) co_await self->deliver(std::move(*answer));
}

// The lookup gets a copy of the query, since the original is still needed for the tunnel when no
// resolver gives a usable reply. A local NXDOMAIN is such a reply and is delivered without asking
// the tunnel.
asio::awaitable<void> localDNSConn::resolveLocal(std::shared_ptr<localDNSConn> self, DnsBytes query) {
  auto local = co_await self->_view->resolve(self->ctx(), query);
  if (local) {
    co_await self->deliver(std::move(*local));
    co_return;
  }
  (void)co_await self->forward(std::move(query));
}

asio::awaitable<void> localDNSConn::retryAfterNameError(std::shared_ptr<localDNSConn> self, DnsBytes query,
                                                        DnsBytes nameError) {
  auto local = co_await self->_view->resolve(self->ctx(), std::move(query));
  // Only a local NOERROR replaces the tunnel's answer. If the resolvers stay silent or report an
  // error, the NXDOMAIN kept from the tunnel is delivered, so one reply is queued either way.
  if (local && dnswire::dnsRcode(*local) == kRcodeNoError) {
    co_await self->deliver(std::move(*local));
  } else {
    co_await self->deliver(std::move(nameError));
  }
}

}  // namespace

std::shared_ptr<runtime::DatagramConn> newLocalDNSConn(std::shared_ptr<localNetworkRouter> router,
                                                       std::shared_ptr<runtime::Conn> upstream) {
  runtime::Runtime& rt = router->runtime();
  // A second reference, taken before the router is moved, so that both members refer to the same
  // object.
  std::shared_ptr<localNetRouter> held = router;
  return std::make_shared<localDNSConn>(rt, std::move(held), std::move(router), std::move(upstream));
}

std::shared_ptr<runtime::DatagramConn> newLocalDNSConn(runtime::Runtime& rt, std::shared_ptr<localNetRouter> router,
                                                       std::shared_ptr<runtime::Conn> upstream) {
  // Null for any other implementation of the interface; write then skips the classification and
  // leaves the name to the tunnel.
  auto view = std::dynamic_pointer_cast<localNetworkRouter>(router);
  return std::make_shared<localDNSConn>(rt, std::move(router), std::move(view), std::move(upstream));
}

}  // namespace korvel::core::localnet
