#pragma once

#include "lib/runtime/broadcast.h"
#include "lib/runtime/chan.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/runtime.h"
#include "lib/ssh/buffer.h"
#include "lib/ssh/output_buffer.h"
#include "lib/ssh/handshake.h"
#include "lib/ssh/open_ahead.h"
#include "lib/ssh/packet.h"
#include "lib/ssh/transport.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvel::ssh::detail {

// What a waiting write is told (a channel cannot carry a bare Error).
struct WriteOutcome {
  runtime::Error error;
};

// One thing for the writer task to put on the wire: raw bytes (our version line) or a
// packet; a NEWKEYS carries the cipher for what follows; `done` is told the outcome
// when someone waits for it.
struct OutItem {
  bool raw = false;
  Bytes payload;
  std::unique_ptr<PacketCipher> switchTo;
  std::optional<runtime::Chan<WriteOutcome>> done;
};

// The shared state behind a Transport. Three parties use it:
//  - the reader (start() and then readPacket()): owns the input buffer and the packet
//    opener, and feeds key exchange messages to the handshake;
//  - the writer task: owns the packet sealer and the wire buffer and writes, in order,
//    first the transport's own messages (version line, key exchange, DISCONNECT,
//    UNIMPLEMENTED), then the payloads of writePacket() and what the packet source
//    gives, unless a key exchange holds them back;
//  - writePacket() callers and close(), from any task.
// The mutex guards the handshake, both queues, the error and the extension data; it is
// never held across a co_await. The reader never waits for a write, so two peers that
// both write a lot can always finish a key exchange.
class TransportCore : public std::enable_shared_from_this<TransportCore> {
 public:
  TransportCore(std::shared_ptr<runtime::Conn> conn, TransportSettings settings, HandshakeConfig handshake);
  ~TransportCore();

  static asio::awaitable<void> writerLoop(std::shared_ptr<TransportCore> self);
  // The version exchange, bounded by the settings' versionTimeout on `rt`, then the first
  // key exchange.
  asio::awaitable<runtime::Error> runStart(runtime::Runtime& rt);
  asio::awaitable<runtime::Result<Bytes>> readPacket();
  asio::awaitable<runtime::Result<InboundPacket>> readPacketView();
  asio::awaitable<runtime::Error> writePacket(Bytes payload);
  void setPacketSource(std::weak_ptr<PacketSource> source);
  void wakeWriter() { _wake.notify(); }
  runtime::Error replyUnimplemented(std::uint32_t sequence);
  runtime::Error requestKeyExchange();
  asio::awaitable<void> disconnect(std::uint32_t reason, std::string description);
  // Ends the transport with `error` unless it has ended already.
  void fail(runtime::Error error);
  // Ends it with the closed error unless it has ended already, and closes the connection
  // in any case.
  void closeNow();
  // The same for an error found in what the peer sent: the peer is told with a
  // DISCONNECT (best effort, by the writer task, which then closes the connection).
  void failOnProtocol(runtime::Error error);

  Role role() const { return _settings.role; }
  const Bytes& sessionId() const { return _sessionId; }
  Bytes exchangeHash() const;
  NegotiatedAlgorithms algorithms() const;
  const std::string& localVersion() const { return _localVersion; }
  const std::string& peerVersion() const { return _peerVersion; }
  const PublicKey& hostKey() const { return _hostKey; }
  std::optional<std::vector<std::string>> serverSigAlgs() const;
  std::uint64_t keyExchanges() const;
  std::uint64_t packetsOpenedAhead() const { return _openedAhead.load(std::memory_order_relaxed); }
  std::uint64_t bytesReadAhead() const { return _readAhead.load(std::memory_order_relaxed); }
  std::size_t maxPayloadSize() const { return _maxPayload; }
  runtime::Error error() const;
  const std::shared_ptr<runtime::Conn>& conn() const { return _conn; }

 private:
  enum class Disposition { deliver, consumed };

  void end(runtime::Error error, bool tellPeer);

  asio::awaitable<runtime::Error> readVersion();
  // The next packet's payload from the connection (reader only), inside the input
  // buffer until the next call.
  asio::awaitable<runtime::Result<ByteView>> readRaw();
  // Hands the whole packets after the first `offset` bytes of the input to the opening
  // thread, when they are worth it (a bulk read while another connection reads in bulk,
  // BulkReaders); settleAhead() waits until it is done with them and tells the opener
  // what it found.
  void openAhead(std::size_t offset);
  asio::awaitable<void> settleAhead();
  // Reads until a payload for the layers above arrives, or (initial) until the first key
  // exchange has finished.
  asio::awaitable<runtime::Result<InboundPacket>> readLoop(bool initial);
  runtime::Error beginRead();
  // `handedUp`: a payload inside the input buffer went to the caller, who may look at it
  // until the next read, so the buffer is not wiped before then.
  void endRead(bool handedUp);
  // Under the mutex.
  runtime::Result<Disposition> handleLocked(ByteView payload);
  void pushKexLocked(HandshakeOutput output);
  // An answer the peer's message asks for, in the bounded queue; the flood error when
  // it is full.
  runtime::Error queueReplyLocked(Bytes payload);
  void startExchangeLocked();
  bool overLimit(const PacketCounters& counters) const;

  const std::shared_ptr<runtime::Conn> _conn;
  const TransportSettings _settings;
  const std::size_t _maxPayload;
  std::string _localVersion;
  // Written once under the mutex while start() runs, read freely once it has answered.
  std::string _peerVersion;
  Bytes _sessionId;
  PublicKey _hostKey;

  mutable std::mutex _mutex;
  Handshake _handshake;
  std::deque<OutItem> _transportOut;
  std::deque<OutItem> _dataOut;
  runtime::Error _error;
  bool _reading = false;
  bool _viewOut = false;
  bool _writerDone = false;
  bool _flushBeforeClose = false;
  std::optional<std::vector<std::string>> _serverSigAlgs;
  std::weak_ptr<PacketSource> _source;
  runtime::Broadcast _wake;

  // Reader only.
  InputBuffer _in;
  PacketOpener _opener;
  // The packet handed up last, consumed from the input at the next read.
  std::size_t _handedUp = 0;
  // Packets after the one handed up, being opened on the opening thread (after the first
  // key exchange, on real time only).
  bool _openAhead = false;
  bool _freshRead = false;  // the input was filled since a packet was last handed up
  // The connection as the opening thread reads it after opening (open_ahead.h), if it can.
  runtime::ReadyReader* _readyReader = nullptr;
  std::shared_ptr<OpenAheadJob> _ahead;
  BulkReaders _bulkReaders;
  std::atomic<std::uint64_t> _openedAhead{0};
  std::atomic<std::uint64_t> _readAhead{0};
  // Writer task only.
  PacketSealer _sealer;
  OutputBuffer _wire;
};

}  // namespace korvel::ssh::detail
