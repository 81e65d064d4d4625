#pragma once

// A UDP (or ICMP echo) flow of a protocol-1 session as a datagram connection.

#include "lib/runtime/datagram_conn.h"
#include "native/draxo/core/session/flow.h"

#include <memory>

namespace korvel::core::pools {

class flowDatagramConn final : public runtime::DatagramConn {
 public:
  explicit flowDatagramConn(std::shared_ptr<draxo::Flow> flow) : _flow(std::move(flow)) {}

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override { return _flow->read(buffer); }
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override { return _flow->write(data); }
  asio::awaitable<runtime::Result<std::vector<std::byte>>> readDatagram() override;
  runtime::Error close() override { return _flow->close(); }
  runtime::ConnAddress localAddress() const override { return _flow->localAddress(); }
  runtime::ConnAddress remoteAddress() const override { return _flow->remoteAddress(); }
  runtime::Error setReadDeadline(time::MonoTime at) override { return _flow->setReadDeadline(at); }
  runtime::Error setWriteDeadline(time::MonoTime at) override { return _flow->setWriteDeadline(at); }

  const std::shared_ptr<draxo::Flow>& flow() const { return _flow; }

 private:
  std::shared_ptr<draxo::Flow> _flow;
};

}  // namespace korvel::core::pools
