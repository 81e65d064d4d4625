#include "testing/draxo_node/node2/node2_session.h"

#include "lib/crypto/big_endian.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/conn_io.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/timer.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <array>

namespace korvel::testing::draxo_node {

namespace {

namespace draxo2 = core::draxo2;
using draxo2::frameType;
using runtime::Error;
using namespace std::chrono_literals;

// Frames waiting on one carrier beyond this drop the carrier: the client does not read it
// (or floods it with probes it never reads the answers to).
constexpr std::size_t kMaxQueuedFrames = 65536;
// The most bytes one write of a carrier's writer gathers.
constexpr std::size_t kWriteBatch = 256 * 1024;
// How long a session that tells the client why it ends waits for that to be written.
constexpr auto kFailLinger = 5s;

std::span<const std::byte> asStd(crypto::ByteView view) { return std::as_bytes(view); }

// A destination's bytes go on as they come: with Nagle's algorithm the second chunk of a
// request would wait for the acknowledgement of the first, which a destination may delay
// by tens of milliseconds.
Error sendSmallWritesAtOnce(runtime::SocketControl& socket) {
  return socket.setIntOption(IPPROTO_TCP, TCP_NODELAY, 1);
}

}  // namespace

Session2::Session2(runtime::Runtime& rt, NodeSettings node, draxo2::settings chosen, std::uint32_t routingRevision,
                   std::function<void()> onEnd)
    : _rt(rt), _node(std::move(node)), _chosen(std::move(chosen)), _routingRevision(routingRevision),
      _onEnd(std::move(onEnd)),
      _tcpDialer(rt, runtime::TcpDialOptions{.connectTimeout = std::chrono::milliseconds(_node.connectTimeoutMs),
                                             .beforeConnect = sendSmallWritesAtOnce}),
      _udpDialer(rt) {
  auto child = runtime::CancelToken().withCancel();
  _token = child.token;
  _cancel = child.cancel;
  _tasks.emplace(rt, _token);
  _credit = has("credit");
  // Both sides derive the same starting credit from the windows.
  const std::uint64_t window = _chosen.ConnectionWindow;
  _ctrlReserve = std::min<std::uint64_t>(std::clamp<std::uint64_t>(window / 8, 65536, 262144), window / 2);
  _dataBudget = window - _ctrlReserve;
  _cEdge = _dataBudget;
  _sEdge = _dataBudget;
  _lastSOut = _dataBudget;
}

bool Session2::has(std::string_view feature) const {
  const auto& names = _chosen.Features.value_or(std::vector<std::string>{});
  return std::find(names.begin(), names.end(), feature) != names.end();
}

void Session2::start(std::shared_ptr<Session2> self) {
  if (_started) return;
  _started = true;
  auto pipe = runtime::makePipe(_rt);
  auto ctrl = newStream(0, true);
  ctrl->dest = pipe.first;
  _tasks->spawn(deliverer(self, ctrl));
  _tasks->spawn(ctrlLoop(self, pipe.second));
  _tasks->spawn(pump(self));
}

std::shared_ptr<Carrier2> Session2::addCarrier(std::shared_ptr<runtime::Conn> conn, bool standby) {
  auto carrier = std::make_shared<Carrier2>();
  carrier->id = ++_carrierId;
  carrier->standby = standby;
  carrier->conn = std::move(conn);
  if (_node.draxo2DelayCarrier && _node.draxo2DelayCarrier->carrier == carrier->id) {
    carrier->delay = std::chrono::milliseconds(_node.draxo2DelayCarrier->delayMs);
  }
  if (_node.draxo2DropCarrier && _node.draxo2DropCarrier->carrier == carrier->id) {
    carrier->dropAfter = _node.draxo2DropCarrier->afterBytes;
  }
  _carriers.push_back(carrier);
  kick();
  return carrier;
}

asio::awaitable<void> Session2::runCarrier(std::shared_ptr<Session2> self, std::shared_ptr<Carrier2> carrier) {
  _tasks->spawn(writer(self, carrier));
  if (carrier->dropAfter && *carrier->dropAfter == 0) carrierLost(carrier);
  std::array<std::uint8_t, draxo2::headerSize> header{};
  while (!carrier->dead && !_ended) {
    auto frame = co_await draxo2::readFrame(*carrier->conn, header, true);
    if (!frame) {
      carrierLost(carrier);
      break;
    }
    carrier->readBytes += draxo2::headerSize + frame->body.size();
    if (carrier->dead || _ended) break;
    if (Error err = handleFrame(carrier, frame->type, frame->body)) {
      carrierLost(carrier);
      break;
    }
    if (carrier->dropAfter && carrier->readBytes >= *carrier->dropAfter) {
      carrierLost(carrier);
      break;
    }
  }
}

Error Session2::handleFrame(const std::shared_ptr<Carrier2>& carrier, frameType type, crypto::Bytes& body) {
  switch (type) {
    case frameType::fSessionError:
      end(Code(crypto::loadBe16(body.data())).err());
      return {};
    case frameType::fChunk:
      return onChunk(carrier, body);
    case frameType::fAck:
    case frameType::fAck2:
      if (type == frameType::fAck2 && !_credit) {
        return draxo2::protocolErrorWith("acknowledgement with credit in a session without credit");
      }
      return onAck(type, body);
    case frameType::fDgram:
      onDatagram(body);
      return {};
    case frameType::fProbe:
      queueFrame(carrier, frameType::fProbeAck, body);
      return {};
    case frameType::fFin:
      return onFin(carrier, draxo2::u32(body, 0), draxo2::u32(body, 4));
    case frameType::fResume:
      onResume(carrier, body);
      return {};
    case frameType::fBye:
      if (!carrier->draining) {
        carrier->draining = true;
        resendFrom(*carrier);
      }
      return {};
    case frameType::fCreditProbe: {
      if (!_credit) return draxo2::protocolErrorWith("credit probe in a session without credit");
      const std::uint32_t id = draxo2::u32(body, 0);
      if (_streams.contains(id)) queueAck(carrier->id, id);
      return {};
    }
    default:
      // fProbeAck: this node sends no probes.
      return {};
  }
}

asio::awaitable<void> Session2::writer(std::shared_ptr<Session2> self, std::shared_ptr<Carrier2> carrier) {
  crypto::Bytes batch;
  while (!carrier->dead && !_ended) {
    if (carrier->queue.empty()) {
      if (Error stopped = co_await carrier->wake.wait(_token)) break;
      continue;
    }
    const time::MonoTime now = _rt.now();
    if (carrier->queue.front().at > now) {
      const time::MonoTime at = carrier->queue.front().at;
      if (Error stopped = co_await runtime::sleepUntil(_rt, at, _token)) break;
      continue;
    }
    batch.clear();
    bool endAfter = false;
    while (!carrier->queue.empty() && carrier->queue.front().at <= now && batch.size() < kWriteBatch) {
      OutFrame2 entry = std::move(carrier->queue.front());
      carrier->queue.pop_front();
      switch (entry.kind) {
        case OutKind::frame:
          batch.insert(batch.end(), entry.frame.begin(), entry.frame.end());
          break;
        case OutKind::chunk:
          // Acknowledged meanwhile, or sent again on another carrier.
          if (entry.chunk->acked || entry.chunk->carrier != carrier->id) break;
          draxo2::append3(batch, frameType::fChunk, entry.chunk->stream, entry.chunk->seq, 1, entry.chunk->data);
          break;
        case OutKind::ack: {
          carrier->acksQueued.erase(entry.stream);
          auto st = _streams.find(entry.stream);
          if (st != _streams.end()) {
            bool credit = false;
            const crypto::Bytes body = ackBody(*st->second, credit);
            draxo2::appendFrame(batch, credit ? frameType::fAck2 : frameType::fAck, body);
          } else if (auto gone = _endedStreams.find(entry.stream); gone != _endedStreams.end()) {
            draxo2::ackFrame a;
            a.stream = entry.stream;
            a.cum = gone->second.cum;
            draxo2::appendFrame(batch, frameType::fAck, draxo2::encodeAck(a));
          }
          break;
        }
      }
      if (entry.endAfter) {
        endAfter = true;
        break;
      }
    }
    if (batch.empty()) continue;
    auto conn = carrier->conn;
    const Error wrote = co_await runtime::writeFull(*conn, asStd(batch));
    if (_ended) break;
    if (endAfter) {
      end(_failError);
      break;
    }
    if (wrote) {
      carrierLost(carrier);
      break;
    }
  }
  (void)self;
}

void Session2::enqueue(const std::shared_ptr<Carrier2>& carrier, OutFrame2 entry) {
  if (carrier->dead) return;
  if (carrier->queue.size() >= kMaxQueuedFrames) {
    carrierLost(carrier);
    return;
  }
  entry.at = _rt.now() + carrier->delay;
  carrier->queue.push_back(std::move(entry));
  carrier->wake.post();
}

void Session2::queueFrame(const std::shared_ptr<Carrier2>& carrier, frameType type, crypto::ByteView body) {
  OutFrame2 entry;
  draxo2::appendFrame(entry.frame, type, body);
  enqueue(carrier, std::move(entry));
}

void Session2::queueAck(std::uint32_t carrierId, std::uint32_t stream) {
  auto carrier = carrierById(carrierId);
  if (!carrier || carrier->dead) carrier = pickCarrier(0);
  if (!carrier || carrier->acksQueued.contains(stream)) return;
  carrier->acksQueued.insert(stream);
  OutFrame2 entry;
  entry.kind = OutKind::ack;
  entry.stream = stream;
  enqueue(carrier, std::move(entry));
}

std::shared_ptr<Carrier2> Session2::carrierById(std::uint32_t id) const {
  for (const auto& carrier : _carriers) {
    if (carrier->id == id) return carrier;
  }
  return nullptr;
}

std::shared_ptr<Carrier2> Session2::pickCarrier(std::uint32_t after) const {
  // Regular carriers first, then standby ones, then draining ones: the next in join order
  // after `after` among the best kind there is.
  for (int kind = 0; kind < 3; ++kind) {
    std::shared_ptr<Carrier2> first;
    for (const auto& carrier : _carriers) {
      if (carrier->dead) continue;
      const int rank = carrier->draining ? 2 : (carrier->standby ? 1 : 0);
      if (rank != kind) continue;
      if (!first) first = carrier;
      if (carrier->id > after) return carrier;
    }
    if (first) return first;
  }
  return nullptr;
}

void Session2::carrierLost(const std::shared_ptr<Carrier2>& carrier) {
  if (carrier->dead) return;
  carrier->dead = true;
  carrier->conn->close();
  carrier->wake.post();
  std::erase(_carriers, carrier);
  if (_ended) return;
  if (_carriers.empty()) {
    // No grace: the session ends with its last carrier.
    end(runtime::closedError());
    return;
  }
  resendFrom(*carrier);
}

void Session2::resendFrom(const Carrier2& carrier) {
  for (auto& [id, st] : _streams) {
    for (auto& [seq, chunk] : st->unacked) {
      if (chunk->carrier == carrier.id) chunk->sentAt = {};
    }
    st->rtxDue = {};
    if (st->finSent && !st->finAcked && st->finCarrier == carrier.id) st->finAt = {};
  }
  kick();
}

void Session2::failSession(Code code) {
  if (_failing || _ended) return;
  _failing = true;
  _failError = code.err();
  crypto::Bytes body(2);
  crypto::storeBe16(body.data(), code.value());
  const auto carriers = _carriers;  // a carrier that cannot take it more is dropped meanwhile
  for (const auto& carrier : carriers) {
    OutFrame2 entry;
    draxo2::appendFrame(entry.frame, frameType::fSessionError, body);
    entry.endAfter = true;
    enqueue(carrier, std::move(entry));
  }
  if (_carriers.empty()) {
    end(code.err());
    return;
  }
  _tasks->spawn(goAwayTimer(shared_from_this(), kFailLinger));
}

void Session2::end(Error why) {
  if (_ended) return;
  _ended = true;
  _endError = why;
  for (const auto& carrier : _carriers) {
    carrier->dead = true;
    carrier->conn->close();
    carrier->wake.post();
  }
  _carriers.clear();
  for (auto& [id, st] : _streams) {
    st->cancel();
    if (st->dest) st->dest->close();
  }
  for (auto& [id, a] : _assocs) {
    a->cancel();
    if (a->dest) a->dest->close();
  }
  _streams.clear();
  _assocs.clear();
  _cancel();
  if (_onEnd) _onEnd();
}

}  // namespace korvel::testing::draxo_node
