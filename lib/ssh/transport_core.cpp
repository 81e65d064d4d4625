#include "lib/ssh/transport_core.h"

#include "lib/runtime/conn_errors.h"
#include "lib/ssh/kex_ext_info.h"
#include "lib/ssh/message_numbers.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/wire.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

namespace korvel::ssh::detail {

namespace {

// Lines a server may send before its version line, the size of each and of all of them.
constexpr std::size_t kMaxLinesBeforeVersion = 64;
constexpr std::size_t kMaxLineLength = 1024;
constexpr std::size_t kMaxBytesBeforeVersion = 16 * 1024;
// The version line itself, CR LF included (RFC 4253 section 4.2).
constexpr std::size_t kMaxVersionLength = 255;
// Packets under one set of keys before a re-key, well below the 2^32 at which sequence
// numbers (and the ChaCha20 nonces made from them) would repeat.
constexpr std::uint64_t kRekeyPackets = std::uint64_t{1} << 31;
// How much the writer task puts into one write of the connection.
constexpr std::size_t kWriteBatchBytes = 256 * 1024;

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::uint32_t disconnectReasonFor(SshErrorKind kind) {
  switch (kind) {
    case SshErrorKind::macFailure: return disconnect::kMacError;
    case SshErrorKind::hostKeyMismatch:
    case SshErrorKind::hostKeySignatureInvalid: return disconnect::kHostKeyNotVerifiable;
    case SshErrorKind::kexFailed:
    case SshErrorKind::noCommonAlgorithm:
    case SshErrorKind::keyWiped:
    case SshErrorKind::signerFailed: return disconnect::kKeyExchangeFailed;
    default: return disconnect::kProtocolError;
  }
}

runtime::Error disconnectError(ByteView payload) {
  WireReader r(payload);
  (void)r.byte();
  const std::uint32_t reason = r.uint32();
  std::string description = r.text();
  (void)r.text();  // language tag
  if (r.failed()) return sshError(SshErrorKind::disconnectReceived, "ssh: disconnected by peer", 0, {});
  return sshError(SshErrorKind::disconnectReceived, "ssh: disconnected by peer (reason " + std::to_string(reason) + ")",
                  reason, std::move(description));
}

}  // namespace

TransportCore::TransportCore(std::shared_ptr<runtime::Conn> conn, TransportSettings settings,
                             HandshakeConfig handshake)
    : _conn(std::move(conn)),
      _settings(std::move(settings)),
      _maxPayload(PacketSealer(_settings.maxPacketSize).maxPayloadSize()),
      _localVersion(handshake.localVersion),
      _handshake(std::move(handshake)),
      _opener(_settings.maxPacketSize),
      _sealer(_settings.maxPacketSize) {}

TransportCore::~TransportCore() {
  // The opening thread writes into the input buffer: it is done before the buffer goes.
  if (_ahead) _ahead->waitFinished();
}

// ---- failure and accessors -------------------------------------------------------------

void TransportCore::fail(runtime::Error error) { end(std::move(error), false); }

void TransportCore::closeNow() {
  end(runtime::closedError(), false);
  // Also when an earlier error left the writer to send a DISCONNECT: a caller that closes
  // wants the connection gone now, not once a peer that may never read has taken it.
  _conn->close();
}

void TransportCore::failOnProtocol(runtime::Error error) {
  // A rule the peer broke (or a check it failed) is worth telling it about; failures of
  // the connection itself and a DISCONNECT from the peer are not.
  const auto kind = sshErrorKind(error);
  const bool tell = kind && *kind != SshErrorKind::disconnectReceived && *kind != SshErrorKind::versionMismatch;
  end(std::move(error), tell);
}

void TransportCore::end(runtime::Error error, bool tellPeer) {
  std::vector<runtime::Chan<WriteOutcome>> waiting;
  bool closeNow = true;
  {
    std::lock_guard lock(_mutex);
    if (_error) return;
    _error = error ? std::move(error) : runtime::closedError();
    for (auto* queue : {&_transportOut, &_dataOut}) {
      for (auto& item : *queue) {
        if (item.done) waiting.push_back(*item.done);
      }
      queue->clear();  // pending NEWKEYS ciphers go with their keys
    }
    if (tellPeer && !_writerDone && !_peerVersion.empty()) {
      // The writer task sends this last packet and then closes the connection; a peer
      // that does not read holds it up only until the connection's deadline or close().
      const auto* detail = sshDetail(_error);
      WireWriter w;
      w.byte(msg::kDisconnect)
          .uint32(disconnectReasonFor(detail ? detail->kind : SshErrorKind::protocolError))
          .string(_error.message())
          .string("");
      OutItem item;
      item.payload = w.take();
      _transportOut.push_back(std::move(item));
      _flushBeforeClose = true;
      closeNow = false;
    }
    _handshake.wipe();
    // The reader and the writer wipe their own keys when they notice; when none of them
    // is active (and no payload handed up is still being looked at), it happens here.
    if (!_reading && !_viewOut) {
      _opener.wipe();
      _in.wipe();
    }
    error = _error;
  }
  if (closeNow) _conn->close();
  _wake.notify();
  for (auto& done : waiting) done.trySend(WriteOutcome{error});
}

runtime::Error TransportCore::error() const {
  std::lock_guard lock(_mutex);
  return _error;
}

Bytes TransportCore::exchangeHash() const {
  std::lock_guard lock(_mutex);
  return _handshake.exchangeHash();
}

NegotiatedAlgorithms TransportCore::algorithms() const {
  std::lock_guard lock(_mutex);
  return _handshake.algorithms();
}

std::optional<std::vector<std::string>> TransportCore::serverSigAlgs() const {
  std::lock_guard lock(_mutex);
  return _serverSigAlgs;
}

std::uint64_t TransportCore::keyExchanges() const {
  std::lock_guard lock(_mutex);
  return _handshake.exchanges();
}

bool TransportCore::overLimit(const PacketCounters& counters) const {
  return counters.bytes >= _settings.rekeyAfterBytes || counters.packets >= kRekeyPackets;
}

// ---- writing ---------------------------------------------------------------------------

void TransportCore::pushKexLocked(HandshakeOutput output) {
  OutItem item;
  item.payload = std::move(output.payload);
  item.switchTo = std::move(output.switchTo);
  _transportOut.push_back(std::move(item));
}

void TransportCore::startExchangeLocked() {
  if (_error || !_handshake.firstExchangeDone()) return;
  if (auto kexInit = _handshake.start()) pushKexLocked(std::move(*kexInit));
}

runtime::Error TransportCore::requestKeyExchange() {
  {
    std::lock_guard lock(_mutex);
    if (_error) return _error;
    startExchangeLocked();
  }
  _wake.notify();
  return {};
}

void TransportCore::setPacketSource(std::weak_ptr<PacketSource> source) {
  {
    std::lock_guard lock(_mutex);
    _source = std::move(source);
  }
  _wake.notify();
}

runtime::Error TransportCore::queueReplyLocked(Bytes payload) {
  if (_transportOut.size() >= kTransportQueueLimit) {
    return sshError(SshErrorKind::protocolError,
                    "ssh: flood of messages to answer: the peer keeps sending while it does not read the " +
                        std::to_string(_transportOut.size()) + " answers waiting for it");
  }
  OutItem item;
  item.payload = std::move(payload);
  _transportOut.push_back(std::move(item));
  return {};
}

runtime::Error TransportCore::replyUnimplemented(std::uint32_t sequence) {
  runtime::Error flood;
  {
    std::lock_guard lock(_mutex);
    if (_error) return _error;
    WireWriter w(8);
    w.byte(msg::kUnimplemented).uint32(sequence);
    flood = queueReplyLocked(w.take());
  }
  if (flood) {
    failOnProtocol(flood);
    return error();
  }
  _wake.notify();
  return {};
}

asio::awaitable<runtime::Error> TransportCore::writePacket(Bytes payload) {
  if (payload.empty() || payload.size() > _maxPayload) {
    co_return sshError(SshErrorKind::packetTooLarge, "ssh: payload of " + std::to_string(payload.size()) +
                                                         " bytes does not fit a packet (at most " +
                                                         std::to_string(_maxPayload) + ")");
  }
  if (msg::isKeyExchange(payload[0]) || payload[0] == msg::kExtInfo) {
    co_return runtime::Error::make(runtime::ErrorKind::invalidArgument,
                                   "ssh: " + std::string(messageName(payload[0])) + " belongs to the transport");
  }
  runtime::Chan<WriteOutcome> done(1);
  {
    std::lock_guard lock(_mutex);
    if (_error) co_return _error;
    OutItem item;
    item.payload = std::move(payload);
    item.done = done;
    _dataOut.push_back(std::move(item));
  }
  _wake.notify();
  auto outcome = co_await done.recv();
  co_return outcome ? outcome->error : outcome.error();
}

asio::awaitable<void> TransportCore::disconnect(std::uint32_t reason, std::string description) {
  runtime::Chan<WriteOutcome> done(1);
  bool queued = false;
  {
    std::lock_guard lock(_mutex);
    if (!_error) {
      WireWriter w;
      w.byte(msg::kDisconnect).uint32(reason).string(description).string("");
      OutItem item;
      item.payload = w.take();
      item.done = done;
      _transportOut.push_back(std::move(item));
      queued = true;
    }
  }
  if (queued) {
    _wake.notify();
    (void)co_await done.recv();
  }
  fail(runtime::closedError());
}

asio::awaitable<void> TransportCore::writerLoop(std::shared_ptr<TransportCore> self) {
  std::vector<OutItem> batch;
  for (;;) {
    batch.clear();
    std::uint64_t seen = 0;
    bool strict = false;
    std::size_t bytes = 0;
    std::shared_ptr<PacketSource> source;
    {
      std::lock_guard lock(self->_mutex);
      if (self->_error && !(self->_flushBeforeClose && !self->_transportOut.empty())) break;
      seen = self->_wake.generation();
      strict = self->_handshake.strictKex();
      // The transport's own messages first; a NEWKEYS among them ends the hold on the
      // payloads, which are then taken in order behind it, and the source's after those.
      while (bytes < kWriteBatchBytes) {
        if (!self->_transportOut.empty()) {
          batch.push_back(std::move(self->_transportOut.front()));
          self->_transportOut.pop_front();
        } else if (!self->_error && !self->_dataOut.empty() && !self->_handshake.holdingWrites()) {
          batch.push_back(std::move(self->_dataOut.front()));
          self->_dataOut.pop_front();
        } else {
          break;
        }
        bytes += batch.back().payload.size();
      }
      if (!self->_error && self->_dataOut.empty() && !self->_handshake.holdingWrites() && bytes < kWriteBatchBytes) {
        source = self->_source.lock();
      }
    }

    runtime::Error error;
    auto& wire = self->_wire;
    auto& sealer = self->_sealer;
    wire.clear();
    for (auto& item : batch) {
      if (item.raw) {
        std::memcpy(wire.grow(item.payload.size()), item.payload.data(), item.payload.size());
      } else if (auto err = sealer.append(item.payload, {}, wire)) {
        error = err;
        break;
      }
      if (item.switchTo) {
        // What was laid out before NEWKEYS goes under the old keys.
        sealer.sealPending(wire);
        sealer.setCipher(std::move(item.switchTo));
        if (strict) sealer.resetSequence();
      }
    }
    std::size_t packets = batch.size();
    if (!error && source) {
      OutboundBatch more(sealer, wire, kWriteBatchBytes - bytes);
      source->fill(more);
      error = more.error();
      packets += more.packets();
      source.reset();
    }
    if (packets == 0 && !error) {
      (void)co_await self->_wake.waitChange(seen);
      continue;
    }
    sealer.sealPending(wire);
    if (!error) {
      const auto data = std::as_bytes(std::span(wire.data(), wire.size()));
      const runtime::IoResult result = co_await self->_conn->write(data);
      error = result.error;
    }
    // `wire` holds ciphertext only (and before the first NEWKEYS, public messages).
    for (auto& item : batch) {
      if (item.done) item.done->trySend(WriteOutcome{error});
    }
    if (error) {
      self->fail(error);
      break;
    }
    if (self->overLimit(sealer.counters())) {
      std::lock_guard lock(self->_mutex);
      self->startExchangeLocked();
    }
  }
  batch.clear();
  self->_sealer.wipe();
  self->_wire.wipe();
  {
    std::lock_guard lock(self->_mutex);
    self->_writerDone = true;
  }
  self->_conn->close();
}

// ---- reading ---------------------------------------------------------------------------

runtime::Error TransportCore::beginRead() {
  std::lock_guard lock(_mutex);
  _viewOut = false;
  if (_error) {
    _opener.wipe();
    _in.wipe();
    return _error;
  }
  if (_reading) return runtime::Error::make(runtime::ErrorKind::invalidArgument, "ssh: concurrent readPacket");
  _reading = true;
  return {};
}

void TransportCore::endRead(bool handedUp) {
  std::lock_guard lock(_mutex);
  _reading = false;
  _viewOut = handedUp;
  if (_error && !handedUp) {
    _opener.wipe();
    _in.wipe();
  }
}

asio::awaitable<runtime::Error> TransportCore::readVersion() {
  std::size_t lines = 0;
  // What the lines before the version line took, line ends included.
  std::size_t before = 0;
  for (;;) {
    auto data = _in.data();
    const auto* begin = data.data();
    const auto* newline = std::find(begin, begin + data.size(), std::uint8_t{'\n'});
    if (newline == begin + data.size()) {
      if (data.size() >= kMaxLineLength) {
        co_return sshError(SshErrorKind::versionMismatch, "ssh: identification line too long");
      }
      if (before + data.size() >= kMaxBytesBeforeVersion) {
        co_return sshError(SshErrorKind::versionMismatch, "ssh: too much text before the version line");
      }
      if (auto err = co_await _in.fill(_conn, data.size() + 1)) co_return err;
      continue;
    }
    std::size_t length = static_cast<std::size_t>(newline - begin);
    const std::size_t consumed = length + 1;
    if (consumed > kMaxLineLength) {
      co_return sshError(SshErrorKind::versionMismatch, "ssh: identification line too long");
    }
    if (length > 0 && begin[length - 1] == '\r') --length;
    std::string line(reinterpret_cast<const char*>(begin), length);
    _in.consume(consumed);
    if (startsWith(line, "SSH-")) {
      if (consumed > kMaxVersionLength) {
        co_return sshError(SshErrorKind::versionMismatch, "ssh: version line too long");
      }
      if (!startsWith(line, "SSH-2.0-") && !startsWith(line, "SSH-1.99-")) {
        co_return sshError(SshErrorKind::versionMismatch, "ssh: peer speaks \"" + line + "\"");
      }
      std::lock_guard lock(_mutex);
      _peerVersion = std::move(line);
      _handshake.setPeerVersion(_peerVersion);
      co_return runtime::Error();
    }
    // A server may say something before its version line; a client may not.
    if (_settings.role == Role::server || ++lines > kMaxLinesBeforeVersion) {
      co_return sshError(SshErrorKind::versionMismatch, "ssh: no version line from the peer");
    }
    before += consumed;
    if (before >= kMaxBytesBeforeVersion) {
      co_return sshError(SshErrorKind::versionMismatch, "ssh: too much text before the version line");
    }
  }
}

asio::awaitable<runtime::Result<ByteView>> TransportCore::readRaw() {
  co_await settleAhead();
  _in.consume(_handedUp);
  _handedUp = 0;
  for (;;) {
    const auto step = _opener.next(_in.data());
    if (step.error) co_return step.error;
    if (step.consumed > 0) {
      _handedUp = step.consumed;
      // What a read brought is looked at once, at its first packet that was not opened
      // ahead already; the packets after a key exchange message may want the keys it brings.
      if (_freshRead && !_opener.holdsOpened()) {
        _freshRead = false;
        if (_openAhead && !msg::isKeyExchange(step.payload[0])) openAhead(step.consumed);
      }
      co_return step.payload;
    }
    if (auto err = co_await _in.fill(_conn, step.needed)) {
      // The peer ending the byte stream without a DISCONNECT is not an orderly end: callers
      // must tell it apart from a channel's EOF, while the end of stream itself stays visible.
      if (runtime::is(err, runtime::ErrorKind::endOfStream)) {
        co_return runtime::Error::join({sshError(SshErrorKind::peerClosed), err});
      }
      co_return err;
    }
    _freshRead = true;
  }
}

void TransportCore::openAhead(std::size_t offset) {
  // Only a bulk read pays for the hand-over: a lone packet, or a few small ones, are
  // opened where they are read, so a small answer never waits for another thread.
  constexpr std::size_t kMostPackets = 64;
  constexpr std::size_t kLeastBytes = 32 * 1024;
  auto sizes = _opener.wholePacketsAfter(_in.data(), offset, kMostPackets);
  std::size_t bytes = 0;
  for (const std::size_t size : sizes) bytes += size;
  const bool ahead = _bulkReaders.note(sizes.size() >= 2 && bytes >= kLeastBytes);
  _in.keepRoomAhead(ahead);
  if (!ahead) return;
  auto copy = _opener.copyForAhead(sizes.size());
  if (!copy) return;
  auto job = std::make_shared<OpenAheadJob>();
  job->cipher = std::move(copy);
  job->base = _in.data().data() + offset;
  job->sizes = std::move(sizes);
  job->reader = _readyReader;
  job->room = _in.room();
  _ahead = job;
  submitOpenAhead(std::move(job));
}

runtime::Result<TransportCore::Disposition> TransportCore::handleLocked(ByteView payload) {
  const std::uint8_t number = payload[0];
  if (msg::isKeyExchange(number)) {
    std::vector<HandshakeOutput> out;
    std::unique_ptr<PacketCipher> cipherIn;
    if (auto err = _handshake.onMessage(payload, out, cipherIn)) return err;
    for (auto& output : out) pushKexLocked(std::move(output));
    if (cipherIn) {
      _opener.setCipher(std::move(cipherIn));
      if (_handshake.strictKex()) _opener.resetSequence();
    }
    return Disposition::consumed;
  }
  if (number == msg::kDisconnect) return disconnectError(payload);
  if (auto err = _handshake.onOtherMessage(number)) return err;
  switch (number) {
    case msg::kUnimplemented:
      // A peer that does not know KEXINIT at this point (OpenSSH's server refuses re-keys
      // during user authentication) will never finish the exchange our writes wait for.
      if (_handshake.awaitingPeerKexInit()) {
        return sshError(SshErrorKind::kexFailed, "ssh: the peer refused to change keys (SSH_MSG_UNIMPLEMENTED)");
      }
      return Disposition::consumed;
    case msg::kIgnore:
    case msg::kDebug:
      return Disposition::consumed;
    case msg::kExtInfo: {
      auto info = ExtInfo::parse(payload);
      if (!info) return info.error();
      // A later EXT_INFO (servers send one after authentication too) keeps the list
      // unless it brings a new one.
      if (_settings.role == Role::client) {
        if (auto algorithms = info->serverSigAlgs()) _serverSigAlgs = std::move(algorithms);
      }
      return Disposition::consumed;
    }
    default:
      break;
  }
  if (msg::isTransportLayer(number)) {
    // A transport message we do not know: answered as RFC 4253 section 11.4 asks.
    WireWriter w(8);
    w.byte(msg::kUnimplemented).uint32(_opener.sequence() - 1);
    if (auto flood = queueReplyLocked(w.take())) return flood;
    return Disposition::consumed;
  }
  return Disposition::deliver;
}

asio::awaitable<runtime::Result<InboundPacket>> TransportCore::readLoop(bool initial) {
  for (;;) {
    auto packet = co_await readRaw();
    if (!packet) co_return packet.error();
    runtime::Result<Disposition> disposition = Disposition::consumed;
    bool done = false;
    {
      std::lock_guard lock(_mutex);
      if (_error) co_return _error;
      disposition = handleLocked(*packet);
      if (disposition && overLimit(_opener.counters())) startExchangeLocked();
      done = initial && _handshake.firstExchangeDone();
      if (done) {
        _sessionId = _handshake.sessionId();
        _hostKey = _handshake.hostKey();
      }
    }
    _wake.notify();
    if (!disposition) co_return disposition.error();
    if (done) co_return InboundPacket{};
    if (*disposition == Disposition::deliver) {
      if (initial) {
        co_return sshError(SshErrorKind::unexpectedMessage, "ssh: " + std::string(messageName((*packet)[0])) +
                                                                " before the first key exchange finished");
      }
      co_return InboundPacket{*packet, _opener.sequence() - 1};
    }
  }
}

asio::awaitable<runtime::Error> TransportCore::runStart(runtime::Runtime& rt) {
  {
    std::lock_guard lock(_mutex);
    OutItem version;
    version.raw = true;
    version.payload = crypto::toBytes(_localVersion + "\r\n");
    _transportOut.push_back(std::move(version));
    // KEXINIT may follow the version line at once (RFC 4253 section 7.1).
    if (auto kexInit = _handshake.start()) pushKexLocked(std::move(*kexInit));
  }
  _wake.notify();
  if (auto err = beginRead()) co_return err;
  // The peer's version line has a time limit of its own: a peer that trickles lines (or
  // nothing) would otherwise hold the exchange for as long as the connection lets it. At
  // the limit the transport ends, which closes the connection under the waiting read.
  auto expired = std::make_shared<std::atomic<bool>>(false);
  const auto limitMs = std::chrono::duration_cast<std::chrono::milliseconds>(_settings.versionTimeout).count();
  const auto versionWake =
      rt.scheduleAt(rt.now() + _settings.versionTimeout, [weak = weak_from_this(), expired, limitMs] {
        auto self = weak.lock();
        if (!self) return;
        {
          std::lock_guard lock(self->_mutex);
          if (!self->_peerVersion.empty()) return;
        }
        expired->store(true);
        self->fail(sshError(SshErrorKind::versionTimeout,
                            "ssh: no version line from the peer within " + std::to_string(limitMs) + " ms"));
      });
  runtime::Error error = co_await readVersion();
  rt.cancelWake(versionWake);
  // The read saw only the closed connection; the reason is the time limit.
  if (error && expired->load()) error = this->error();
  if (!error) {
    auto result = co_await readLoop(true);
    error = result.error();
  }
  if (error) failOnProtocol(error);
  // From here on bulk reads may be opened ahead; on virtual time nothing may run outside
  // the clock's driving, so packets open where they are read.
  _openAhead = !error && !rt.isVirtual();
  _readyReader = _openAhead ? _conn->as<runtime::ReadyReader>() : nullptr;
  endRead(false);
  co_return error;
}

asio::awaitable<void> TransportCore::settleAhead() {
  if (!_ahead) co_return;
  (void)co_await _ahead->done.wait();
  _opener.markOpened(_ahead->opened, _ahead->failed);
  _openedAhead.fetch_add(_ahead->opened, std::memory_order_relaxed);
  if (_ahead->read.bytes > 0) {
    _in.appended(_ahead->read.bytes);
    _readAhead.fetch_add(_ahead->read.bytes, std::memory_order_relaxed);
    _freshRead = true;
  } else if (_ahead->read.error) {
    _in.holdError(std::move(_ahead->read.error));
  }
  _ahead.reset();
}

asio::awaitable<runtime::Result<InboundPacket>> TransportCore::readPacketView() {
  // Settled before the read begins: a transport that failed meanwhile wipes the input.
  co_await settleAhead();
  if (auto err = beginRead()) co_return err;
  auto result = co_await readLoop(false);
  if (!result) failOnProtocol(result.error());
  endRead(result.ok());
  if (!result) co_return error();
  co_return result;
}

asio::awaitable<runtime::Result<Bytes>> TransportCore::readPacket() {
  auto packet = co_await readPacketView();
  if (!packet) co_return packet.error();
  Bytes payload(packet->payload.begin(), packet->payload.end());
  // Nothing may still be opening once the read has ended: the end of the transport wipes
  // the input of a reader that holds nothing.
  co_await settleAhead();
  endRead(false);
  co_return payload;
}

}  // namespace korvel::ssh::detail
