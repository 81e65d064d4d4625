#include "native/draxo/split/dial/split_dns_conn.h"

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/select.h"
#include "native/draxo/dnswire/dns_message.h"
#include "native/draxo/split/dial/split_dialer.h"

#include <asio/ip/address_v4.hpp>

#include <algorithm>

namespace korvel::core::split {

splitDNS::splitDNS(std::shared_ptr<splitDialer> d, std::string network)
    : _d(std::move(d)), _network(std::move(network)) {
  auto made = runtime::CancelToken().withCancel();
  _ctx = made.token;
  _cancel = made.cancel;
}

splitDNS::~splitDNS() { _cancel(); }

std::shared_ptr<splitDNS> newSplitDNS(std::shared_ptr<splitDialer> d, std::string network) {
  return std::make_shared<splitDNS>(std::move(d), std::move(network));
}

asio::awaitable<runtime::IoResult> splitDNS::write(std::span<const std::byte> data) {
  if (_ctx.isDone()) co_return runtime::IoResult{0, runtime::closedError()};
  std::vector<std::byte> query(data.begin(), data.end());
  auto local = _d->localDNSAnswer(query);
  // A full synthetic table is the core failing a well-formed query: the program gets a
  // server failure now rather than silence.
  if (!local && runtime::is(local.error(), syntheticCapacityError())) {
    if (auto servfail = dnswire::localDNSServfail(query)) local = DnsReply{std::move(*servfail)};
  }
  if (!local) co_return runtime::IoResult{0, local.error()};
  if (*local) {
    switch (_responses.trySend(std::move(**local))) {
      case runtime::SendStatus::full:
        co_return runtime::IoResult{0, runtime::Error::make(runtime::ErrorKind::other, "DNS queue full")};
      case runtime::SendStatus::closed:
        co_return runtime::IoResult{0, runtime::closedError()};
      case runtime::SendStatus::sent:
        break;
    }
    co_return runtime::IoResult{data.size(), {}};
  }
  // A free slot or the query is dropped; the program's resolver asks again.
  if (_inflight.trySend(true) == runtime::SendStatus::sent) {
    _d->runtime().spawn(answerTask(shared_from_this(), std::move(query)));
  }
  co_return runtime::IoResult{data.size(), {}};
}

asio::awaitable<void> splitDNS::answerTask(std::shared_ptr<splitDNS> self, std::vector<std::byte> query) {
  auto answering = self->_d->answer(self->_ctx, std::move(query));
  auto reply = co_await std::move(answering);
  if (reply && *reply && !(*reply)->empty() && !self->_ctx.isDone()) {
    self->_responses.trySend(std::move(**reply));
  }
  self->_inflight.tryRecv();
}

asio::awaitable<runtime::Result<std::vector<std::byte>>> splitDNS::readDatagram() {
  time::MonoTime deadline;
  {
    std::lock_guard lock(_mu);
    deadline = _deadline;
  }
  runtime::CancelToken wait = _ctx;
  runtime::CancelFunc stop;
  if (deadline != time::MonoTime{}) {
    auto bounded = _ctx.withDeadline(_d->runtime(), deadline);
    wait = bounded.token;
    stop = bounded.cancel;
  }
  auto receiving = _responses.recv(wait);
  auto got = co_await std::move(receiving);
  if (stop) stop();
  if (got) co_return std::move(*got);
  if (_ctx.isDone()) co_return runtime::closedError();
  co_return runtime::deadlineError();
}

asio::awaitable<runtime::IoResult> splitDNS::read(std::span<std::byte> buffer) {
  auto got = co_await readDatagram();
  if (!got) co_return runtime::IoResult{0, got.error()};
  const std::size_t n = std::min(buffer.size(), got->size());
  std::copy_n(got->begin(), n, buffer.begin());
  co_return runtime::IoResult{n, {}};
}

runtime::Error splitDNS::close() {
  _cancel();
  _responses.close();
  return {};
}

runtime::ConnAddress splitDNS::localAddress() const {
  return runtime::ConnAddress::ip("udp", asio::ip::make_address_v4("10.203.0.2"), 0);
}

runtime::ConnAddress splitDNS::remoteAddress() const {
  return runtime::ConnAddress::ip("udp", asio::ip::make_address_v4("10.203.0.1"), 53);
}

runtime::Error splitDNS::setReadDeadline(time::MonoTime at) {
  std::lock_guard lock(_mu);
  _deadline = at;
  return {};
}

runtime::Error splitDNS::setWriteDeadline(time::MonoTime at) {
  (void)at;
  return {};
}

}  // namespace korvel::core::split
