#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/ssh/channel.h"
#include "lib/ssh/transport.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace korvel::ssh {

namespace detail {
class MuxCore;
}

// What we grant the peer per channel: the receive window (how much it may send before we
// have read it) and the largest data packet we take. The window starts at `window`, big
// enough that it does not cap a multi-megabyte transfer on a fast path; while the reader
// keeps taking the data, it grows to twice what the reader takes per round trip (the
// connection measures its round trip with a global request the peer answers), up to
// `maxWindow`, and falls back to `window` once the reader has taken nothing for a while.
// A `maxWindow` not above `window` keeps it fixed.
struct ChannelLimits {
  std::uint32_t window = 4u << 20;
  std::uint32_t maxWindow = 64u << 20;
  std::uint32_t maxPacket = 32u << 10;
};

// Channels a server takes on one connection unless told otherwise: far more than a
// client of ours or OpenSSH's opens at once.
inline constexpr std::size_t kDefaultMaxChannels = 256;

struct MuxSettings {
  ChannelLimits limits;
  // Client: every channel request that wants an answer is answered with failure at once,
  // and requests reach Channel::requests() only once someone has asked for it.
  // Server: the channel's owner takes every request and answers (Channel::answerRequest).
  bool answerChannelRequests = true;
  // Server: channels the peer may have open (or closing) at once; further opens are
  // refused with "resource shortage".
  std::size_t maxChannels = kDefaultMaxChannels;
  // Server: decides on the peer's "session" channel opens, numbered from 1 in the order
  // they arrive; runs on the reader, without locks, and must not block. None refuses all
  // (a client accepts no channel from its server).
  std::function<bool(std::uint64_t index)> acceptSession;
  // Server: an accepted channel, once confirmed; the same rules.
  std::function<void(std::shared_ptr<Channel>)> onChannel;
  // Test fault: writes ignore the peer's window (to show that a peer detects an overrun).
  bool ignorePeerWindow = false;
};

// The connection protocol (RFC 4254) over one transport: the table of channels, one reader
// task that takes every packet and hands it to its channel (never waiting on a slow
// channel: a channel's buffer is bounded by the window we granted, and a peer that sends
// more breaks the protocol and ends the connection), and the transport's writer, which
// takes control messages first and otherwise the channels' data, one packet per channel
// in turn, straight into its writes. Global requests that want an answer are answered
// with failure; others are ignored. Messages of the connection protocol's range that
// this layer does not know are answered with UNIMPLEMENTED; late authentication messages
// are ignored (RFC 4252 section 5.1). Every operation is safe from any task.
class Mux {
 public:
  static std::shared_ptr<Mux> start(runtime::Runtime& runtime, std::shared_ptr<Transport> transport,
                                    MuxSettings settings);
  ~Mux();  // closes

  Mux(const Mux&) = delete;
  Mux& operator=(const Mux&) = delete;

  // Opens a "session" channel. Errors: SSH channelOpenFailed (with the peer's reason code
  // and text), the connection's end, or the token's error when it ends first (the channel
  // is then closed as soon as the peer confirms it).
  asio::awaitable<runtime::Result<std::shared_ptr<Channel>>> openSession(runtime::CancelToken token = {});

  // Ends the connection and every channel: pending and later operations fail with
  // `cause`, or the closed error when none is given. The connection underneath is closed
  // at once, also when an earlier error had ended the connection. Idempotent; any thread.
  void close(runtime::Error cause = {});
  // The error that ended the connection; no error while it runs.
  runtime::Error error() const;
  // Waits until the connection has ended and answers error().
  asio::awaitable<runtime::Error> done() const;

  const std::shared_ptr<Transport>& transport() const;
  // Channels in the table (opening, open or waiting for the peer's CLOSE).
  std::size_t channelCount() const;

 private:
  explicit Mux(std::shared_ptr<detail::MuxCore> core) : _core(std::move(core)) {}
  std::shared_ptr<detail::MuxCore> _core;
};

}  // namespace korvel::ssh
