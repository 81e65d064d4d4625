/*
 * Plays a protocol 2 client against a node, one blocking call at a time. reader() queues incoming
 * frames in _arrivals; waitFrame() passes them through note(), which raises the sending credit,
 * into _inbox, from which next() picks. receiveStream() hands chosen chunks to take(), which puts
 * them in order and acknowledges them. sendStream() goes the other way and waits in next() when
 * credit runs short. Control messages are bytes of stream 0 on both paths. A first carrier must be
 * attached before streams are used, because its settings fix the chunk size and the credit.
 */
#include "testing/draxo_node/tests/node2_client.h"

#include "lib/crypto/big_endian.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/conn_io.h"
#include "lib/runtime/pipe.h"
#include "native/draxo/core/draxo2/control/capabilities.h"
#include "native/draxo/core/draxo2/control/session_info.h"
#include "native/draxo/core/draxo2/handshake/client_handshake.h"

#include <algorithm>

namespace korvel::testing::draxo_node {

namespace {

using draxo2::frameType;
using runtime::Error;

// The carrier and settings are taken by value so that they live in the coroutine's frame after the
// spawning call has returned.
asio::awaitable<void> serveOne(Node2* node, std::shared_ptr<runtime::Conn> carrier, NodeSettings settings) {
  const Error ended = co_await node->serveCarrier(std::move(carrier), std::move(settings));
  (void)ended;
}

asio::awaitable<runtime::Result<draxo2::settings>> handshake(std::shared_ptr<runtime::Conn> conn, draxo2::hello h) {
  co_return co_await draxo2::clientHandshake(*conn, std::move(h));
}

asio::awaitable<Error> writeBytes(std::shared_ptr<runtime::Conn> conn, crypto::Bytes bytes) {
  co_return co_await runtime::writeFull(*conn, std::as_bytes(std::span(bytes)));
}

asio::awaitable<Error> dropNode(std::vector<std::shared_ptr<runtime::Conn>> carriers, std::unique_ptr<Node2>* node) {
  for (const auto& carrier : carriers) carrier->close();
  // Runs as a task, so the node is destroyed on the runtime and after its carriers were closed.
  // For a client without a node this resets an empty pointer.
  node->reset();
  co_return Error();
}

// Widens a 32-bit wire edge to the 64-bit count. The difference is taken modulo 2^32 and read as
// signed, so a wrapped edge still moves forward and an older one is ignored: edge 0xFFFFFFF0 with
// wire 0x10 gives d = 32 and edge 0x100000010.
void advance(std::uint64_t& edge, std::uint32_t wire) {
  const auto d = static_cast<std::int32_t>(wire - static_cast<std::uint32_t>(edge));
  if (d > 0) edge += static_cast<std::uint64_t>(d);
}

// The credit this client grants beyond what it received.
constexpr std::uint64_t kStreamGrant = 16 * 1024 * 1024;
constexpr std::uint64_t kSessionGrant = 32 * 1024 * 1024;

}  // namespace

draxo2::hello helloFor(std::uint32_t seq, std::vector<std::string> features) {
  draxo2::hello h;
  h.Protocol = "korvel-draxo";
  h.Major = 2;
  h.SessionID = kSessionHex;
  h.Generation = 1;
  h.CarrierSeq = seq;
  h.Join = seq > 0;
  h.Features = std::move(features);
  h.MaxChunk = 16384;
  h.MaxDatagram = 1350;
  h.StreamWindow = 1048576;
  h.ConnectionWindow = 4194304;
  h.MaxFlows = 1024;
  h.RoutingRevision = 7;
  return h;
}

std::uint32_t field(const Frame2& f, int index) { return draxo2::u32(f.body, static_cast<std::size_t>(index) * 4); }

Node2Client::Node2Client(runtime::Runtime& rt, NodeSettings settings)
    : _rt(rt), _nodeSettings(std::move(settings)), _node(std::make_unique<Node2>(rt)) {}

// _node stays null here, so carriers must come through attach(); dial(), rawCarrier() and node()
// need the other constructor.
Node2Client::Node2Client(runtime::Runtime& rt) : _rt(rt) {}

Node2Client::~Node2Client() {
  std::vector<std::shared_ptr<runtime::Conn>> carriers;
  for (const auto& carrier : _carriers) carriers.push_back(carrier->conn);
  const Error dropped = run(dropNode(std::move(carriers), &_node));
  (void)dropped;
}

bool Node2Client::credit() const {
  const auto& names = _settings.Features.value_or(std::vector<std::string>{});
  return std::find(names.begin(), names.end(), "credit") != names.end();
}

// Stream 0 gets a reserve of an eighth of the connection window, held between 65536 and 262144 but
// never above half the window. A window of 4194304 gives 524288, clamped to 262144; a window of
// 100000 gives 65536, cut to 50000. Other streams start with at most 65536.
std::uint64_t Node2Client::initialCredit(std::uint32_t stream) const {
  const std::uint64_t window = _settings.ConnectionWindow;
  const std::uint64_t reserve =
      std::min<std::uint64_t>(std::clamp<std::uint64_t>(window / 8, 65536, 262144), window / 2);
  return stream == 0 ? reserve : std::min<std::uint64_t>(_settings.StreamWindow, 65536);
}

std::shared_ptr<runtime::Conn> Node2Client::rawCarrier() {
  auto pipe = runtime::makePipe(_rt);
  // The client end is not entered in _carriers, so the destructor does not close it and waits do
  // not count it. The caller can pass it to attach() later.
  _rt.spawn(serveOne(_node.get(), pipe.second, _nodeSettings));
  return pipe.first;
}

runtime::Result<draxo2::settings> Node2Client::dial(draxo2::hello h) {
  auto pipe = runtime::makePipe(_rt);
  _rt.spawn(serveOne(_node.get(), pipe.second, _nodeSettings));
  return attach(pipe.first, std::move(h));
}

runtime::Result<draxo2::settings> Node2Client::attach(std::shared_ptr<runtime::Conn> conn, draxo2::hello h) {
  // On a virtual clock run() has its own limit. On real time this deadline is what ends a
  // handshake the node never answers; it is cleared again before the reader starts.
  if (!_rt.isVirtual()) conn->setReadDeadline(_rt.now() + kWait);
  auto got = run(handshake(conn, std::move(h)));
  conn->setReadDeadline({});
  if (!got) {
    conn->close();
    return got.error();
  }
  const std::size_t index = _carriers.size();
  // Only the first carrier sets the session's settings and credit; doing it again for a joining
  // one would rewind _sessionEdge.
  if (index == 0) {
    _settings = *got;
    const std::uint64_t window = _settings.ConnectionWindow;
    _sessionEdge = window - initialCredit(0);
  }
  auto carrier = std::make_shared<Carrier>();
  carrier->conn = conn;
  _carriers.push_back(carrier);
  _rt.spawn(reader(index, carrier));
  return got;
}

Error Node2Client::establish(std::size_t carriers) {
  for (std::uint32_t seq = 0; seq < carriers; ++seq) {
    auto got = dial(helloFor(seq));
    if (!got) return got.error();
  }
  return announce();
}

Error Node2Client::announce() {
  const auto carriers = static_cast<std::uint32_t>(_carriers.size());
  draxo2::Capabilities caps;
  caps.Features = _settings.Features.value_or(std::vector<std::string>{});
  caps.MaxChunk = _settings.MaxChunk;
  caps.MaxDatagram = _settings.MaxDatagram;
  caps.Carriers = carriers;
  if (Error err = sendCtrl(0, draxo2::ctrlType::cCapabilities, 0, crypto::asBytes(caps.marshalJSON()))) return err;
  draxo2::SessionInfo info;
  info.RoutingRevision = 7;
  if (Error err = sendCtrl(0, draxo2::ctrlType::cSession, 0, crypto::asBytes(info.marshalJSON()))) return err;
  // Control messages that come before the authorisation are read and dropped.
  for (;;) {
    auto m = nextCtrl();
    if (!m) return m.error();
    if (m->t == draxo2::ctrlType::cAuthorized) return {};
  }
}

asio::awaitable<void> Node2Client::reader(std::size_t index, std::shared_ptr<Carrier> carrier) {
  std::array<std::uint8_t, draxo2::headerSize> header{};
  for (;;) {
    auto got = co_await draxo2::readFrame(*carrier->conn, header, true);
    if (!got) break;
    _arrivals.push_back(Frame2{index, got->type, std::move(got->body)});
    _arrived.post();
  }
  // Set before the post, so a woken waiter sees it. Frames queued earlier are not lost:
  // waitFrame() searches them before it looks at `ended`.
  carrier->ended = true;
  _arrived.post();
}

void Node2Client::note(const Frame2& f) {
  if (f.type != frameType::fAck && f.type != frameType::fAck2) return;
  auto a = draxo2::parseAckFrame(f.type, f.body);
  if (!a) return;
  StreamOut& o = _out[a->stream];
  // An edge of 0 means not set up yet. An acknowledgement can be noted before sendStream() touches
  // the stream, and advance() needs the initial credit as its base.
  if (o.edge == 0) o.edge = initialCredit(a->stream);
  if (a->credit) {
    advance(o.edge, a->edge);
    advance(_sessionEdge, a->sedge);
  } else {
    o.window = a->window;
  }
  // Acknowledgements come on several carriers and may overtake one another, so an older one must
  // not lower the count.
  o.acked = std::max(o.acked, a->cum);
}

asio::awaitable<runtime::Result<Frame2>> Node2Client::waitFrame(std::function<bool(const Frame2&)> want,
                                                                time::Duration wait) {
  const time::MonoTime deadline = _rt.now() + wait;
  for (;;) {
    while (!_arrivals.empty()) {
      note(_arrivals.front());
      _inbox.push_back(std::move(_arrivals.front()));
      _arrivals.pop_front();
    }
    for (auto it = _inbox.begin(); it != _inbox.end(); ++it) {
      if (!want(*it)) continue;
      Frame2 f = std::move(*it);
      _inbox.erase(it);
      co_return f;
    }
    // Also true with no carriers at all, so such a client gets the end of the stream at once
    // instead of waiting.
    if (std::all_of(_carriers.begin(), _carriers.end(), [](const auto& c) { return c->ended; })) {
      co_return runtime::endOfStreamError();
    }
    if (_rt.now() >= deadline) co_return Error::make(runtime::ErrorKind::deadlineExceeded, "no such frame came");
    auto until = runtime::CancelToken().withDeadline(_rt, deadline);
    const Error woke = co_await _arrived.wait(until.token);
    until.cancel();
    (void)woke;
  }
}

runtime::Result<Frame2> Node2Client::next(std::function<bool(const Frame2&)> want, time::Duration wait) {
  return run(waitFrame(std::move(want), wait));
}

asio::awaitable<Error> Node2Client::waitEnd(std::size_t carrier, time::Duration wait) {
  const time::MonoTime deadline = _rt.now() + wait;
  while (!_carriers[carrier]->ended) {
    if (_rt.now() >= deadline) co_return Error::make(runtime::ErrorKind::deadlineExceeded, "the carrier did not end");
    auto until = runtime::CancelToken().withDeadline(_rt, deadline);
    const Error woke = co_await _arrived.wait(until.token);
    until.cancel();
    (void)woke;
  }
  co_return Error();
}

Error Node2Client::carrierEnd(std::size_t carrier, time::Duration wait) { return run(waitEnd(carrier, wait)); }

Error Node2Client::send(std::size_t carrier, frameType type, crypto::ByteView body) {
  crypto::Bytes frame;
  draxo2::appendFrame(frame, type, body);
  return run(writeBytes(_carriers[carrier]->conn, std::move(frame)));
}

// Sends the sequence it is given and leaves StreamOut and the credit counts untouched;
// sendStream() does that bookkeeping itself.
Error Node2Client::sendChunk(std::size_t carrier, std::uint32_t stream, std::uint32_t seq, crypto::ByteView data) {
  crypto::Bytes frame;
  draxo2::append3(frame, frameType::fChunk, stream, seq, 1, data);
  return run(writeBytes(_carriers[carrier]->conn, std::move(frame)));
}

Error Node2Client::sendStream(std::uint32_t stream, crypto::ByteView data, std::vector<std::size_t> on) {
  StreamOut& o = _out[stream];
  if (o.edge == 0) o.edge = initialCredit(stream);
  // With a MaxChunk of 16384, 40000 bytes go as 16384, 16384 and 7232. `on` must name at least one
  // carrier.
  const std::size_t piece = _settings.MaxChunk;
  for (std::size_t at = 0; at < data.size(); at += piece) {
    const auto part = data.subspan(at, std::min(piece, data.size() - at));
    // Within the node's credit (or, without credit, a window's worth unacknowledged).
    auto fits = [&] {
      if (credit()) {
        // Stream 0 has its own reserve, so it is not charged to the session's credit.
        return o.sent + part.size() <= o.edge && (stream == 0 || _sessionSent + part.size() <= _sessionEdge);
      }
      // Unacknowledged chunks count as full pieces: three of 16384 and another full one need a
      // window of 65536. With nothing outstanding one chunk may go regardless, since the window is
      // 0 until an acknowledgement brings one.
      return o.next == o.acked || std::uint64_t{o.next - o.acked} * piece + part.size() <= o.window;
    };
    while (!fits()) {
      auto got = next([&](const Frame2&) { return fits(); });
      if (!got && !fits()) return got.error();
    }
    // The turn is kept per stream, so the rotation carries on across calls.
    const std::size_t carrier = on[o.turn++ % on.size()];
    if (Error err = sendChunk(carrier, stream, o.next++, part)) return err;
    o.sent += part.size();
    if (stream != 0) _sessionSent += part.size();
  }
  return {};
}

Error Node2Client::sendFin(std::size_t carrier, std::uint32_t stream) {
  crypto::Bytes body(8);
  // The mark carries the sequence after the last chunk: 3 when chunks 0, 1 and 2 were sent. `next`
  // is not moved.
  const std::uint32_t seq = _out[stream].next;
  crypto::storeBe32(body.data(), stream);
  crypto::storeBe32(body.data() + 4, seq);
  return send(carrier, frameType::fFin, body);
}

crypto::Bytes Node2Client::ackFor(std::uint32_t stream, bool& creditAck) {
  StreamIn& s = _in[stream];
  draxo2::ackFrame a;
  a.stream = stream;
  a.cum = s.next;
  // The map is in sequence order, so comparing with the last range is enough to merge neighbours:
  // 5, 6 and 8 become 5 to 7 and 8 to 9, ends exclusive.
  for (const auto& [seq, data] : s.ahead) {
    if (!a.sack.empty() && a.sack.back().end == seq) {
      a.sack.back().end = seq + 1;
    } else {
      a.sack.push_back(draxo2::sackRange{seq, seq + 1});
    }
  }
  creditAck = credit();
  if (!creditAck) {
    a.window = 4 * 1024 * 1024;
    return draxo2::encodeAck(a);
  }
  a.credit = true;
  // Edges are absolute totals cut to 32 bits. s.data is never trimmed, `taken` only marks what was
  // handed out, so its size is the stream's running total.
  a.edge = static_cast<std::uint32_t>(s.data.size() + kStreamGrant);
  a.sedge = static_cast<std::uint32_t>(_received + kSessionGrant);
  return draxo2::encodeAck2(a);
}

Error Node2Client::take(const Frame2& f) {
  const std::uint32_t stream = field(f, 0);
  StreamIn& s = _in[stream];
  if (f.type == frameType::fChunk) {
    const std::uint32_t seq = field(f, 1);
    s.order.push_back(seq);
    s.carriers.insert(f.carrier);
    // A repeated chunk adds no data and no credit, but it is still recorded in `order` and
    // acknowledged below.
    if (seq >= s.next && !s.ahead.contains(seq)) {
      const auto data = crypto::ByteView(f.body).subspan(draxo2::chunkFields);
      s.ahead.emplace(seq, crypto::Bytes(data.begin(), data.end()));
      _received += data.size();
      // Moves every chunk that is now in sequence: with `next` at 2 and 3 waiting, the arrival of
      // 2 delivers both and leaves `next` at 4.
      for (auto it = s.ahead.find(s.next); it != s.ahead.end(); it = s.ahead.find(s.next)) {
        s.data.insert(s.data.end(), it->second.begin(), it->second.end());
        s.ahead.erase(it);
        ++s.next;
      }
    }
  } else {
    s.fin = field(f, 1);
  }
  // The end mark takes a sequence number of its own: after chunks 0 to 2 and a mark at 3, `next`
  // goes to 4 and the acknowledgement covers the mark. Tested after either frame type, because the
  // mark may arrive before the last chunk.
  if (s.fin && s.next == *s.fin) s.next = *s.fin + 1;
  bool creditAck = false;
  const crypto::Bytes body = ackFor(stream, creditAck);
  return send(f.carrier, creditAck ? frameType::fAck2 : frameType::fAck, body);
}

runtime::Result<crypto::Bytes> Node2Client::receiveStream(std::uint32_t stream, std::size_t n, time::Duration wait) {
  StreamIn& s = _in[stream];
  for (;;) {
    const bool ended = s.fin && s.next == *s.fin + 1;
    // With n above 0 the end mark does not finish the call, so asking for more than the stream
    // holds runs into the time-out. `wait` bounds each frame, not the whole call.
    if ((n > 0 && s.data.size() - s.taken >= n) || (n == 0 && ended)) {
      const std::size_t count = n > 0 ? n : s.data.size() - s.taken;
      crypto::Bytes out(s.data.begin() + static_cast<std::ptrdiff_t>(s.taken),
                        s.data.begin() + static_cast<std::ptrdiff_t>(s.taken + count));
      s.taken += count;
      return out;
    }
    auto got = next(
        [stream](const Frame2& f) {
          return (f.type == frameType::fChunk || f.type == frameType::fFin) && field(f, 0) == stream;
        },
        wait);
    if (!got) return got.error();
    if (Error err = take(*got)) return err;
  }
}

Error Node2Client::sendCtrl(std::size_t carrier, draxo2::ctrlType t, std::uint32_t flow, crypto::ByteView payload) {
  draxo2::ctrlMsg m;
  m.t = t;
  m.flow = flow;
  m.payload.assign(payload.begin(), payload.end());
  crypto::Bytes bytes;
  draxo2::appendCtrl(bytes, m);
  return sendStream(0, bytes, {carrier});
}

runtime::Result<draxo2::ctrlMsg> Node2Client::nextCtrl(time::Duration wait) {
  for (;;) {
    if (_ctrlBytes.size() >= draxo2::ctrlHeader) {
      const std::size_t length = crypto::loadBe16(_ctrlBytes.data() + 2);
      if (_ctrlBytes.size() >= draxo2::ctrlHeader + length) {
        draxo2::ctrlMsg m;
        m.t = static_cast<draxo2::ctrlType>(_ctrlBytes[0]);
        m.flow = draxo2::u32(_ctrlBytes, 4);
        m.payload.assign(_ctrlBytes.begin() + draxo2::ctrlHeader,
                         _ctrlBytes.begin() + static_cast<std::ptrdiff_t>(draxo2::ctrlHeader + length));
        const auto end = _ctrlBytes.begin() + static_cast<std::ptrdiff_t>(draxo2::ctrlHeader + length);
        _ctrlBytes.erase(_ctrlBytes.begin(), end);
        return m;
      }
    }
    // Messages need not line up with chunks, so bytes are gathered one by one until header and
    // payload are complete. After an error the partial message stays in _ctrlBytes for the next
    // call.
    auto got = receiveStream(0, 1, wait);
    if (!got) return got.error();
    _ctrlBytes.insert(_ctrlBytes.end(), got->begin(), got->end());
  }
}

runtime::Result<draxo2::ctrlMsg> Node2Client::open(draxo2::ctrlType t, const core::draxo::Endpoint& endpoint,
                                                   std::uint32_t* flow) {
  const std::uint32_t id = _nextFlow;
  // Flow ids are odd: 1, 3, 5. An id is used up even when the open fails.
  _nextFlow += 2;
  if (flow) *flow = id;
  auto binary = endpoint.MarshalBinary();
  if (!binary) return binary.error();
  if (Error err = sendCtrl(0, t, id, *binary)) return err;
  // Control messages for other flows are dropped here, so a test expecting one must read it before
  // calling open().
  for (;;) {
    auto m = nextCtrl();
    if (!m) return m.error();
    if (m->flow == id && (m->t == draxo2::ctrlType::cOpenOK || m->t == draxo2::ctrlType::cOpenErr)) return m;
  }
}

}  // namespace korvel::testing::draxo_node
