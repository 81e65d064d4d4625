#pragma once

#include "lib/runtime/conn.h"
#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/runtime.h"
#include "lib/ssh/channel.h"
#include "native/draxo/core/carrier/carrier_abilities.h"
#include "native/draxo/core/carrier/carrier_close.h"
#include "native/draxo/sshcarrier/conn/ssh_shared_client.h"

#include <atomic>
#include <memory>

namespace korvel::core::draxo {

// The carrier of one protocol session: one "korvel-draxo" channel of a shared SSH
// connection, as an ordered byte stream. Reads, writes, half-close and deadlines are the
// channel's; Close lets go of the shared connection (the last carrier's close ends it),
// Abort ends the whole connection and every carrier on it. A session over it closes it
// gracefully (the close aborted after 1 s) or aborts it, and reaches the TCP connection
// under it as its transport.
class sshCarrier final : public runtime::Conn,
                         public runtime::HalfCloser,
                         public Aborter,
                         public CarrierCloser,
                         public TransportAccess,
                         public GatherWriter,
                         public WriteProgress,
                         public std::enable_shared_from_this<sshCarrier> {
 public:
  sshCarrier(runtime::Runtime& rt, std::shared_ptr<ssh::Channel> channel, std::shared_ptr<sharedClient> client)
      : _rt(rt), _channel(std::move(channel)), _client(std::move(client)) {}
  ~sshCarrier() override;

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override { return _channel->read(buffer); }
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override {
    return _channel->write(data);
  }
  // The channel's own gathered write: each SSH packet's data is copied once, from the
  // parts into the packet.
  asio::awaitable<runtime::IoResult> writeGather(std::span<const std::span<const std::byte>> parts) override {
    return _channel->writeGather(parts);
  }
  std::uint64_t bytesTaken() const override { return _channel->bytesTaken(); }
  // Runs once: releases this carrier's hold on the connection; the last one closes the
  // transport and answers its close error, others close their channel. Later calls
  // answer no error.
  runtime::Error close() override;
  runtime::Error closeWrite() override { return _channel->closeWrite(); }
  void Abort() override;

  // The session's ends: an orderly close bounded by the graceful close time, or an abort
  // of the whole connection. Until its session runs (sessionRunning()), an abort closes
  // only this carrier: a node that refuses one more session on a connection leaves the
  // sessions already running on it alone.
  asio::awaitable<runtime::Error> closeGracefully() override;
  runtime::Error abort() override;
  void sessionRunning() { _sessionRunning = true; }
  std::shared_ptr<runtime::Conn> transport() override { return _client->raw(); }

  runtime::ConnAddress localAddress() const override { return _channel->localAddress(); }
  runtime::ConnAddress remoteAddress() const override { return _channel->remoteAddress(); }
  runtime::Error setReadDeadline(time::MonoTime at) override { return _channel->setReadDeadline(at); }
  runtime::Error setWriteDeadline(time::MonoTime at) override { return _channel->setWriteDeadline(at); }
  void* findCapability(const std::type_info& type) override {
    return runtime::detail::offerCapability<runtime::HalfCloser, Aborter, CarrierCloser, TransportAccess,
                                            GatherWriter, WriteProgress>(this, type);
  }

  // The raw TCP connection shared by every carrier of the connection.
  const std::shared_ptr<runtime::Conn>& Raw() const { return _client->raw(); }
  // The channel, for its requests and exit status.
  const std::shared_ptr<ssh::Channel>& channel() const { return _channel; }
  const std::shared_ptr<sharedClient>& shared() const { return _client; }

 private:
  runtime::Runtime& _rt;
  std::shared_ptr<ssh::Channel> _channel;
  std::shared_ptr<sharedClient> _client;
  std::atomic<bool> _closed{false};
  std::atomic<bool> _sessionRunning{false};
};

}  // namespace korvel::core::draxo
