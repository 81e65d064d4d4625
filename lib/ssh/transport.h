#pragma once

#include "lib/crypto/bytes.h"
#include "lib/crypto/random_source.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/ssh/algorithms.h"
#include "lib/ssh/host_key.h"
#include "lib/ssh/packet_source.h"
#include "lib/ssh/public_key.h"
#include "lib/ssh/transport_role.h"
#include "lib/time/clock.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::ssh {

using crypto::ByteView;
using crypto::Bytes;

// The smallest packet every implementation must accept (RFC 4253 section 6.1).
inline constexpr std::size_t kMinPacketSize = 35000;
inline constexpr std::size_t kDefaultMaxPacketSize = 256 * 1024;
inline constexpr std::uint64_t kDefaultRekeyBytes = std::uint64_t{1} << 30;
// How long start() waits for the peer's version line, counted from the call. RFC 4253
// names no figure; half a minute is far beyond any honest peer's first answer.
inline constexpr time::Duration kDefaultVersionTimeout = std::chrono::seconds(30);

struct TransportSettings {
  Role role = Role::client;
  // Offer lists; empty lists mean the defaults. A client with a pinned key and no host key
  // list offers only the algorithms of the pinned key's type, so that a server holding
  // several host keys presents the pinned one.
  AlgorithmLists algorithms;
  // Client: the only host key accepted, compared by wire encoding during the key exchange,
  // before the server's signature is checked. Required for a client.
  PublicKey pinnedHostKey;
  // Server: its host keys (at most one per key type). Required for a server.
  std::vector<std::shared_ptr<HostKeySigner>> hostKeys;
  // Server: the signature algorithms announced as "server-sig-algs" (RFC 8308), those
  // user authentication verifies; empty: every one this layer verifies.
  std::vector<std::string> serverSigAlgs;
  // Largest packet accepted from the peer and written to it (packet_length plus its own
  // four bytes); values below kMinPacketSize count as kMinPacketSize.
  std::size_t maxPacketSize = kDefaultMaxPacketSize;
  // Announce strict key exchange; it is in force when the peer announces it too.
  bool strictKex = true;
  // The peer's version line (and whatever lines a server sends before it) must have
  // arrived this long after start() began, else the transport ends with SSH
  // versionTimeout. The connection's deadlines may end the wait sooner.
  time::Duration versionTimeout = kDefaultVersionTimeout;
  // Our identification is "SSH-2.0-" followed by this text.
  std::string softwareVersion = "KorvelSSH_1.0";
  // A re-key starts once this many bytes went either way under one set of keys (0: the
  // default). The peer's own limits start re-keys from its side, which are answered.
  std::uint64_t rekeyAfterBytes = kDefaultRekeyBytes;
  // Ephemeral keys and nothing else; nullptr means the OS source.
  crypto::RandomSource* random = nullptr;
};

// Answers to the peer's messages that the transport queues for its writer (UNIMPLEMENTED
// for messages nobody here knows). Only a peer that keeps sending such messages while it
// does not read gets near this; it is then cut off with a protocol error instead of
// letting the queue grow without end.
inline constexpr std::size_t kTransportQueueLimit = 4096;

// A payload handed up by readPacketView(): valid until the next read, with the sequence
// number its packet came with (for an UNIMPLEMENTED answer).
struct InboundPacket {
  ByteView payload;
  std::uint32_t sequence = 0;
};

namespace detail {
class TransportCore;
}

// The SSH transport layer (RFC 4253) over one caller-supplied connection, for both roles.
//
// start() runs the version exchange and the first key exchange and answers a Transport
// ready for the layers above, or an error; on failure the connection is closed. The
// transport reads and writes only through the given connection. Its one timer of its own
// bounds the wait for the peer's version line (TransportSettings::versionTimeout), so that
// a peer trickling lines before it cannot hold a dial open; beyond that the connection's
// deadlines bound every step (a passed deadline arrives as the connection's I/O time-out
// error, unchanged), and it sends no keep-alive.
//
// After start():
//  - readPacket() answers the next payload for the layers above (message number first).
//    Transport messages are consumed inside: IGNORE, DEBUG, UNIMPLEMENTED, EXT_INFO, and
//    a key exchange started by either side, which runs while the reader keeps reading.
//    One caller at a time (the connection's one reader). A key exchange progresses only
//    while someone reads.
//    Answers the transport owes the peer wait in a bounded queue (kTransportQueueLimit):
//    a peer that floods it without reading ends the connection with SSH protocolError.
//  - writePacket() may be called from any number of tasks at once; payloads go out in
//    the order the calls were made and the call returns once its packet was written (or
//    failed). While a key exchange that this side has joined is under way, payloads wait
//    until our NEWKEYS has been written; the peer's messages that arrive meanwhile are
//    still handed up by readPacket().
//  - A PacketSource (the connection protocol) may feed the writer directly: once the
//    transport's own messages and the writePacket() payloads are out, the writer asks it
//    for packets to fill the rest of each write, so that bulk data goes out in large
//    writes with no hand-off per packet.
//  - Any failure (the connection's or the protocol's) ends the transport: key material is
//    wiped and every later call answers that first error. A failure of the connection
//    closes it at once. For a rule the peer broke, the writer first tries to tell the peer
//    with a DISCONNECT and then closes the connection; a peer that does not read holds
//    that up until the connection's write deadline or close(), which closes at once. A
//    DISCONNECT from the peer ends it with SSH disconnectReceived carrying the reason code
//    and the peer's text.
class Transport {
 public:
  // `rt` runs the version line's timer; its clock is the connection's.
  static asio::awaitable<runtime::Result<std::shared_ptr<Transport>>> start(runtime::Runtime& rt,
                                                                             std::shared_ptr<runtime::Conn> conn,
                                                                             TransportSettings settings);

  ~Transport();  // closes
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  asio::awaitable<runtime::Result<Bytes>> readPacket();
  // The same without copying the payload out of the input buffer: the view is valid until
  // the next read (the connection's one reader keeps it no longer).
  asio::awaitable<runtime::Result<InboundPacket>> readPacketView();
  // Errors: SSH packetTooLarge for a payload that does not fit maxPacketSize and
  // invalidArgument for a key exchange or EXT_INFO message (the transport stays open),
  // else the error that ended the transport.
  asio::awaitable<runtime::Error> writePacket(Bytes payload);

  // Feeds the writer from `source` (held weakly) from now on; wakeWriter() tells the
  // writer that the source has something to send.
  void setPacketSource(std::weak_ptr<PacketSource> source);
  void wakeWriter();
  // Answers the peer's packet numbered `sequence` with UNIMPLEMENTED, through the bounded
  // queue. Error: the flood (SSH protocolError; the transport has then ended) or the
  // error that ended the transport.
  runtime::Error replyUnimplemented(std::uint32_t sequence);
  // Ends the transport with an error found in what the peer sent to the layers above
  // (unless it has ended already): the peer is told with a DISCONNECT, as for the
  // transport's own protocol errors.
  void failOnProtocol(runtime::Error error);

  // Starts a key exchange from this side unless one is under way. It completes while
  // readPacket() is being called; writes wait for it. OpenSSH's server refuses re-keys
  // during user authentication (it answers UNIMPLEMENTED, which ends the transport with
  // SSH kexFailed), so ask only once authenticated.
  runtime::Error requestKeyExchange();
  // Sends DISCONNECT with the reason and description (best effort), then closes.
  asio::awaitable<void> disconnect(std::uint32_t reason, std::string description);
  // Ends the transport at once: closes the connection, wipes key material, fails pending
  // and later calls with the closed error (or the error that ended it before). Also
  // after another error ended it, the connection is closed now, whatever the writer was
  // still trying to send. Idempotent; any thread.
  void close();

  Role role() const;
  // H of the first key exchange: what user authentication signs.
  const Bytes& sessionId() const;
  // H of the latest key exchange (equal to sessionId() until a re-key).
  Bytes exchangeHash() const;
  NegotiatedAlgorithms algorithms() const;
  const std::string& localVersion() const;
  const std::string& peerVersion() const;
  // The server's host key (the pinned key on a client, ours on a server).
  const PublicKey& hostKey() const;
  // Client: the server's "server-sig-algs" extension (RFC 8308), once its EXT_INFO has
  // arrived (it follows the server's first NEWKEYS, so it is there by the time the answer
  // to the first service request is read). nullopt when the server sent none.
  std::optional<std::vector<std::string>> serverSigAlgs() const;
  // Completed key exchanges (1 right after start()).
  std::uint64_t keyExchanges() const;
  // Packets received that were opened ahead on the opening thread (open_ahead.h); only on
  // a runtime of real time.
  std::uint64_t packetsOpenedAhead() const;
  // Bytes the opening thread read from the connection after opening (a TCP connection).
  std::uint64_t bytesReadAhead() const;
  // The largest payload writePacket() accepts.
  std::size_t maxPayloadSize() const;
  // The error that ended the transport; no error while it is open.
  runtime::Error error() const;
  // The connection underneath (for addresses, health and capabilities).
  const std::shared_ptr<runtime::Conn>& conn() const;

 private:
  explicit Transport(std::shared_ptr<detail::TransportCore> core) : _core(std::move(core)) {}
  std::shared_ptr<detail::TransportCore> _core;
};

}  // namespace korvel::ssh
