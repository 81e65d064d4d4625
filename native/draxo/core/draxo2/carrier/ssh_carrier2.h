#pragma once

#include "lib/runtime/conn.h"
#include "lib/runtime/conn_capabilities.h"
#include "lib/ssh/client.h"
#include "native/draxo/core/carrier/carrier_abilities.h"
#include "native/draxo/core/draxo2/carrier/status_channel.h"

#include <memory>
#include <mutex>

namespace korvel::core::draxo2 {

// One protocol 2 carrier: the "korvel-draxo2" channel (through its statusChannel, so that
// the node's refusals come out of reads and writes as errNoSlot and ErrUnsupported), the
// SSH connection it is the only channel of, and the TCP connection under that. Writes in
// parts go to the channel as they lie (GatherWriter), one write as if they were joined.
class SSHCarrier final : public runtime::Conn, public runtime::HalfCloser, public draxo::GatherWriter {
 public:
  SSHCarrier(std::shared_ptr<statusChannel> channel, std::shared_ptr<ssh::Client> client,
             std::shared_ptr<runtime::Conn> raw)
      : _channel(std::move(channel)), _client(std::move(client)), _raw(std::move(raw)) {}

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override { return _channel->read(buffer); }
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override {
    return _channel->write(data);
  }
  asio::awaitable<runtime::IoResult> writeGather(std::span<const std::span<const std::byte>> parts) override {
    return _channel->writeGather(parts);
  }
  runtime::Error closeWrite() override { return _channel->channel()->closeWrite(); }
  // Once: closes the TCP connection, then the SSH connection, and answers the TCP close's
  // error; later calls answer no error.
  runtime::Error close() override;
  runtime::ConnAddress localAddress() const override { return _channel->localAddress(); }
  runtime::ConnAddress remoteAddress() const override { return _channel->remoteAddress(); }
  runtime::Error setReadDeadline(time::MonoTime at) override { return _channel->setReadDeadline(at); }
  runtime::Error setWriteDeadline(time::MonoTime at) override { return _channel->setWriteDeadline(at); }
  void* findCapability(const std::type_info& type) override {
    return runtime::detail::offerCapability<runtime::HalfCloser, draxo::GatherWriter>(this, type);
  }

  // The TCP connection, for its addresses and health.
  const std::shared_ptr<runtime::Conn>& Conn() const { return _raw; }
  // Tells the TCP connection that its path stalled, when it takes such reports (the host's
  // tracked carrier connections do); else nothing.
  void MarkStalled();

  const std::shared_ptr<statusChannel>& channel() const { return _channel; }
  const std::shared_ptr<ssh::Client>& client() const { return _client; }

 private:
  const std::shared_ptr<statusChannel> _channel;
  const std::shared_ptr<ssh::Client> _client;
  const std::shared_ptr<runtime::Conn> _raw;
  std::once_flag once;
};

// MarkStalled of the carrier; a missing carrier is ignored.
void MarkStalled(const std::shared_ptr<SSHCarrier>& carrier);

// Marks `conn` stalled when it takes stall reports.
void markConnStalled(runtime::Conn& conn);

// Tells the transport beneath a carrier's byte stream that its path stalled: the SSH
// carrier's own report, else the connection's stall marker; nothing for a stream without
// either, or none at all.
void markRWCStalled(const std::shared_ptr<runtime::Conn>& rwc);

}  // namespace korvel::core::draxo2
