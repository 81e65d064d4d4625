#pragma once

#include "lib/crypto/bytes.h"
#include "lib/crypto/random_source.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/ssh/algorithms.h"
#include "lib/ssh/host_key.h"
#include "lib/ssh/public_key.h"
#include "lib/ssh/transport_role.h"

#include <asio/awaitable.hpp>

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
  // Largest packet accepted from the peer and written to it (packet_length plus its own
  // four bytes); values below kMinPacketSize count as kMinPacketSize.
  std::size_t maxPacketSize = kDefaultMaxPacketSize;
  // Announce strict key exchange; it is in force when the peer announces it too.
  bool strictKex = true;
  // Our identification is "SSH-2.0-" followed by this text.
  std::string softwareVersion = "KorvelSSH_1.0";
  // A re-key starts once this many bytes went either way under one set of keys (0: the
  // default). The peer's own limits start re-keys from its side, which are answered.
  std::uint64_t rekeyAfterBytes = kDefaultRekeyBytes;
  // Ephemeral keys and nothing else; nullptr means the OS source.
  crypto::RandomSource* random = nullptr;
};

namespace detail {
class TransportCore;
}

// The SSH transport layer (RFC 4253) over one caller-supplied connection, for both roles.
//
// start() runs the version exchange and the first key exchange and answers a Transport
// ready for the layers above, or an error; on failure the connection is closed. The
// transport reads and writes only through the given connection and keeps no timer of its
// own: the connection's deadlines bound every step (a passed deadline arrives as the
// connection's I/O time-out error, unchanged), and it sends no keep-alive.
//
// After start():
//  - readPacket() answers the next payload for the layers above (message number first).
//    Transport messages are consumed inside: IGNORE, DEBUG, UNIMPLEMENTED, EXT_INFO, and
//    a key exchange started by either side, which runs while the reader keeps reading.
//    One caller at a time (the connection's one reader). A key exchange progresses only
//    while someone reads.
//  - writePacket() may be called from any number of tasks at once; payloads go out in
//    the order the calls were made and the call returns once its packet was written (or
//    failed). While a key exchange that this side has joined is under way, payloads wait
//    until our NEWKEYS has been written; the peer's messages that arrive meanwhile are
//    still handed up by readPacket().
//  - Any failure (the connection's or the protocol's) ends the transport: the connection
//    is closed, key material is wiped and every later call answers that first error.
//    A DISCONNECT from the peer ends it with SSH disconnectReceived carrying the reason
//    code and the peer's text.
class Transport {
 public:
  static asio::awaitable<runtime::Result<std::shared_ptr<Transport>>> start(std::shared_ptr<runtime::Conn> conn,
                                                                             TransportSettings settings);

  ~Transport();  // closes
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  asio::awaitable<runtime::Result<Bytes>> readPacket();
  // Errors: SSH packetTooLarge for a payload that does not fit maxPacketSize and
  // invalidArgument for a key exchange or EXT_INFO message (the transport stays open),
  // else the error that ended the transport.
  asio::awaitable<runtime::Error> writePacket(Bytes payload);

  // Starts a key exchange from this side unless one is under way. It completes while
  // readPacket() is being called; writes wait for it. OpenSSH's server refuses re-keys
  // during user authentication (it answers UNIMPLEMENTED, which ends the transport with
  // SSH kexFailed), so ask only once authenticated.
  runtime::Error requestKeyExchange();
  // Sends DISCONNECT with the reason and description (best effort), then closes.
  asio::awaitable<void> disconnect(std::uint32_t reason, std::string description);
  // Ends the transport at once: closes the connection, wipes key material, fails pending
  // and later calls with the closed error. Idempotent; any thread.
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
