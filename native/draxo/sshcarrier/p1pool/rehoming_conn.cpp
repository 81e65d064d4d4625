#include "native/draxo/sshcarrier/p1pool/rehoming_conn.h"

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"

#include <algorithm>
#include <cstring>

namespace korvel::core::pools {
namespace {

using runtime::Error;
using runtime::IoResult;
using runtime::Result;
using Datagram = std::vector<std::byte>;

// A stream-style read fills at most one datagram of this size.
constexpr std::size_t kMaxDatagram = 65535;

bool isSet(time::MonoTime t) { return t != time::MonoTime{}; }

// One datagram of a leg: whole when the connection delivers datagrams, else what one read
// into `buffer` (allocated at the first read) gave.
asio::awaitable<Result<Datagram>> readLeg(std::shared_ptr<runtime::Conn> conn, std::vector<std::byte>& buffer) {
  if (runtime::DatagramReader* whole = conn->as<runtime::DatagramReader>()) {
    auto reading = whole->readDatagram();
    Result<Datagram> got = co_await std::move(reading);
    co_return got;
  }
  if (buffer.empty()) buffer.resize(kMaxDatagram);
  auto reading = conn->read(buffer);
  runtime::IoResult r = co_await std::move(reading);
  if (r.error) co_return r.error;
  co_return Datagram(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(r.bytes));
}

}  // namespace

std::shared_ptr<rehomingConn> rehomingConn::make(const std::shared_ptr<rehomeHost>& host, draxo::SessionPtr session,
                                                 std::shared_ptr<runtime::Conn> conn, RehomeDial dial) {
  auto c = std::make_shared<core>(host, std::move(dial));
  c->addFirstLeg(std::move(session), std::move(conn));
  return std::make_shared<rehomingConn>(std::move(c));
}

rehomingConn::~rehomingConn() { (void)_core->close(); }

asio::awaitable<Result<Datagram>> rehomingConn::readDatagram() { return core::readNext(_core); }

asio::awaitable<IoResult> rehomingConn::read(std::span<std::byte> buffer) {
  auto reading = core::readNext(_core);
  Result<Datagram> got = co_await std::move(reading);
  if (!got) co_return IoResult{0, got.error()};
  // The rest of a datagram longer than the buffer is lost, as on a datagram socket.
  const std::size_t n = std::min(buffer.size(), got->size());
  if (n > 0) std::memcpy(buffer.data(), got->data(), n);
  co_return IoResult{n, {}};
}

asio::awaitable<IoResult> rehomingConn::write(std::span<const std::byte> data) {
  return core::writeCurrent(_core, data);
}

Error rehomingConn::close() { return _core->close(); }

runtime::ConnAddress rehomingConn::localAddress() const {
  std::lock_guard lock(_core->_mu);
  return _core->_current ? _core->_current->conn->localAddress() : runtime::ConnAddress{};
}

runtime::ConnAddress rehomingConn::remoteAddress() const {
  std::lock_guard lock(_core->_mu);
  return _core->_current ? _core->_current->conn->remoteAddress() : runtime::ConnAddress{};
}

Error rehomingConn::setReadDeadline(time::MonoTime at) {
  std::lock_guard lock(_core->_mu);
  _core->_readDeadline = at;
  return {};
}

Error rehomingConn::setWriteDeadline(time::MonoTime at) {
  std::shared_ptr<runtime::Conn> conn;
  {
    std::lock_guard lock(_core->_mu);
    _core->_writeDeadline = at;
    if (_core->_current) conn = _core->_current->conn;
  }
  if (!conn) return runtime::closedError();
  return conn->setWriteDeadline(at);
}

rehomingConn::core::core(const std::shared_ptr<rehomeHost>& host, RehomeDial dial)
    : _host(host),
      _rt(host->runtime()),
      _dial(std::move(dial)),
      _closed(runtime::CancelToken::background().withCancel()),
      _failed(runtime::CancelToken::background().withCancel()) {}

void rehomingConn::core::addFirstLeg(draxo::SessionPtr session, std::shared_ptr<runtime::Conn> conn) {
  auto leg = std::make_shared<rehomeLeg>(rehomeLeg{std::move(conn), std::move(session)});
  {
    std::lock_guard lock(_mu);
    _current = leg;
    _legs.push_back(leg);
  }
  _rt.spawn(pump(shared_from_this(), std::move(leg)));
}

draxo::SessionPtr rehomingConn::core::currentMux() const {
  std::lock_guard lock(_mu);
  return _current ? _current->m : nullptr;
}

std::int64_t rehomingConn::core::moves() const {
  std::lock_guard lock(_mu);
  return _moves;
}

asio::awaitable<void> rehomingConn::core::pump(std::shared_ptr<core> self, rehomeLegPtr leg) {
  std::vector<std::byte> buffer;
  for (;;) {
    auto reading = readLeg(leg->conn, buffer);
    Result<Datagram> got = co_await std::move(reading);
    if (!got) {
      self->legFailed(leg, got.error());
      co_return;
    }
    // Waits while the user is behind; a closed flow takes no more.
    runtime::Select select;
    auto& sent = select.send(self->_inbox, std::move(*got));
    select.done(self->_closed.token);
    co_await select.wait();
    if (!sent.fired()) co_return;
  }
}

void rehomingConn::core::legFailed(const rehomeLegPtr& leg, Error err) {
  bool current = false;
  {
    std::lock_guard lock(_mu);
    std::erase(_legs, leg);
    current = leg == _current && !_closing;
  }
  // A retired or superseded leg ends quietly; the current one fails the flow for good.
  if (!current || _failOnce.exchange(true)) return;
  {
    std::lock_guard lock(_mu);
    _failErr = std::move(err);
  }
  _failed.cancel();
}

void rehomingConn::core::rehome(time::MonoTime now) {
  std::shared_ptr<rehomeHost> host = _host.lock();
  if (!host) return;
  draxo::SessionPtr target;
  {
    std::lock_guard lock(_mu);
    if (_closing || _rehoming || _failErr || !_current) return;
    if (_lastRehome && now - *_lastRehome < rehomeCooldown) return;
    target = host->pickHealthyExcept(_current->m);
    if (!target) return;
    // Moves beyond the pool's bound are skipped: a later health pass tries again.
    if (!host->takeRehomeToken()) return;
    _rehoming = true;
    _lastRehome = now;
  }
  _rt.spawn(move(shared_from_this(), std::move(host), std::move(target)));
}

asio::awaitable<void> rehomingConn::core::move(std::shared_ptr<core> self, std::shared_ptr<rehomeHost> host,
                                               draxo::SessionPtr target) {
  runtime::WithCancel dialCtx = host->context().withTimeout(self->_rt, rehomeDialTimeout);
  auto dialling = self->_dial(dialCtx.token, target);
  Result<std::shared_ptr<runtime::Conn>> got = co_await std::move(dialling);
  dialCtx.cancel();
  rehomeLegPtr fresh, old;
  if (got) {
    std::shared_ptr<runtime::Conn> conn = std::move(*got);
    bool keep = false;
    time::MonoTime writeDeadline{};
    {
      std::lock_guard lock(self->_mu);
      keep = !self->_closing && !self->_failErr;
      if (keep) {
        old = self->_current;
        fresh = std::make_shared<rehomeLeg>(rehomeLeg{conn, target});
        writeDeadline = self->_writeDeadline;
        self->_current = fresh;
        self->_legs.push_back(fresh);
        self->_moves++;
      }
    }
    if (!keep) {
      // Closed or failed while the move dialled: the new leg has no user.
      (void)conn->close();
    } else {
      if (isSet(writeDeadline)) (void)conn->setWriteDeadline(writeDeadline);
      host->noteRehomed();
      self->_rt.spawn(pump(self, fresh));
      if (old) self->_rt.spawn(retireLater(self, old));
    }
  }
  // A failed redial leaves the flow where it was; the cool-down runs from this attempt.
  {
    std::lock_guard lock(self->_mu);
    self->_rehoming = false;
  }
  host->giveRehomeToken();
}

asio::awaitable<void> rehomingConn::core::retireLater(std::shared_ptr<core> self, rehomeLegPtr leg) {
  // A close meanwhile has closed the leg already.
  auto pause = runtime::sleepFor(self->_rt, rehomeDrain, self->_closed.token);
  if (co_await std::move(pause)) co_return;
  self->retire(leg);
}

void rehomingConn::core::retire(const rehomeLegPtr& leg) {
  {
    std::lock_guard lock(_mu);
    if (leg == _current) return;
    std::erase(_legs, leg);
  }
  // Its reader ends on the read error, which is not the flow's.
  (void)leg->conn->close();
}

asio::awaitable<Result<Datagram>> rehomingConn::core::readNext(std::shared_ptr<core> self) {
  std::optional<Datagram> waiting = self->_inbox.tryRecv();
  if (waiting) co_return std::move(*waiting);
  time::MonoTime deadline{};
  {
    std::lock_guard lock(self->_mu);
    deadline = self->_readDeadline;
  }
  if (isSet(deadline) && deadline <= self->_rt.now()) co_return runtime::deadlineError();
  runtime::Select select;
  auto& got = select.recv(self->_inbox);
  auto& failed = select.done(self->_failed.token);
  auto& closed = select.done(self->_closed.token);
  runtime::Case* timer = nullptr;
  if (isSet(deadline)) timer = &select.at(self->_rt, deadline);
  co_await select.wait();
  if (got.fired() && got.value) co_return std::move(*got.value);
  if (closed.fired()) co_return runtime::closedError();
  if (failed.fired()) {
    // What the failed leg delivered before it failed is still the user's.
    waiting = self->_inbox.tryRecv();
    if (waiting) co_return std::move(*waiting);
    Error failure;
    {
      std::lock_guard lock(self->_mu);
      failure = self->_failErr;
    }
    co_return failure;
  }
  if (timer && timer->fired()) co_return runtime::deadlineError();
  co_return runtime::closedError();
}

asio::awaitable<IoResult> rehomingConn::core::writeCurrent(std::shared_ptr<core> self,
                                                           std::span<const std::byte> data) {
  std::shared_ptr<runtime::Conn> conn;
  {
    std::lock_guard lock(self->_mu);
    if (!self->_closing && self->_current) conn = self->_current->conn;
  }
  if (!conn) co_return IoResult{0, runtime::closedError()};
  // A failed flow still sends on its last leg: the peer may yet answer there.
  auto writing = conn->write(data);
  co_return co_await std::move(writing);
}

Error rehomingConn::core::close() {
  if (_closeOnce.exchange(true)) return {};
  std::vector<rehomeLegPtr> legs;
  {
    std::lock_guard lock(_mu);
    _closing = true;
    legs = _legs;
  }
  _closed.cancel();
  for (const auto& leg : legs) (void)leg->conn->close();
  if (auto host = _host.lock()) host->unregisterFlow(this);
  return {};
}

}  // namespace korvel::core::pools
