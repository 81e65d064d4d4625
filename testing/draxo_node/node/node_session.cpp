#include "testing/draxo_node/node/node_session.h"
#include "testing/draxo_node/node/dial_codes.h"

#include "lib/crypto/hex.h"
#include "lib/crypto/random_source.h"
#include "lib/runtime/broadcast.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn_address.h"
#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/datagram_conn.h"
#include "lib/runtime/task_group.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/runtime/timer.h"
#include "lib/runtime/udp_dialer.h"
#include "lib/runtime/wake_signal.h"
#include "native/draxo/core/session/window_meter.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/endpoint.h"
#include "native/draxo/core/wire/frame.h"
#include "native/draxo/core/wire/negotiation.h"
#include "native/draxo/core/wire/protocol_error.h"
#include "native/draxo/core/wire/strict_json.h"
#include "testing/draxo_node/node/icmp_echo.h"
#include "testing/draxo_node/node/resume_stream.h"
#include "testing/draxo_node/node/selection.h"
#include "testing/draxo_node/node/stdio_handover.h"

#include <asio/bind_executor.hpp>
#include <asio/dispatch.hpp>
#include <asio/ip/address.hpp>
#include <asio/use_awaitable.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel::testing::draxo_node {

namespace draxo = core::draxo;

namespace {
class NodeSession;
}

// Sessions run on the broker's several runtimes: the map is shared by them all, and a
// session in it is touched only on its own runtime's thread (`home`).
class ResumableSessions {
 public:
  struct Held {
    std::weak_ptr<NodeSession> session;
    runtime::Runtime* home = nullptr;
  };

  void keep(const std::string& id, Held held) {
    std::lock_guard lock(_mutex);
    _byId[id] = std::move(held);
  }
  std::optional<Held> find(const std::string& id) const {
    std::lock_guard lock(_mutex);
    auto it = _byId.find(id);
    if (it == _byId.end()) return std::nullopt;
    return it->second;
  }
  void forget(const std::string& id) {
    std::lock_guard lock(_mutex);
    _byId.erase(id);
  }

 private:
  mutable std::mutex _mutex;
  std::map<std::string, Held> _byId;
};

namespace {

using draxo::Code;
using draxo::Frame;
using draxo::PayloadBuffer;
using draxo::Type;
using runtime::Error;
using runtime::ErrorKind;
using namespace std::chrono_literals;

// Control frames waiting for the writer beyond this end the session: the client is not
// reading.
constexpr std::size_t kMaxQueuedControls = 16384;
// Data frames the flows may queue for the writer before they wait.
constexpr std::size_t kMaxQueuedData = 256;
// How often held-back credit is granted although a quarter of a window was not reached.
constexpr auto kCreditFlushEvery = 200ms;
// How long after a GoAway's delay the node ends the session itself, should the client not.
constexpr auto kGoAwayGrace = 1s;
// The most a TCP destination is given in one write when payloads queue up for it: a few
// large writes cost its stack and ours far less than one write per frame.
constexpr std::size_t kDestinationWriteBytes = 256 * 1024;
// The most the session's writer puts into one write of the carrier.
constexpr std::size_t kCarrierWriteBytes = 256 * 1024;
// How long reads stalled "for good" stay stalled before the node ends the session.
constexpr auto kStallForGoodLimit = 30s;
// The round trip that sizes the flows' windows is measured again (one ping) when the last
// answer is older than this.
constexpr auto kRttRefresh = 10s;

std::uint64_t readCounter(crypto::ByteView payload) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value = (value << 8) | payload[i];
  return value;
}

Code readCode(crypto::ByteView payload) {
  return Code(static_cast<std::uint16_t>((payload[0] << 8) | payload[1]));
}

Frame makeFrame(Type type, std::uint64_t flowId, crypto::ByteView payload = {}) {
  Frame frame;
  frame.Type = type;
  frame.FlowID = flowId;
  frame.Payload = PayloadBuffer::copyOf(payload);
  return frame;
}

Frame codeFrame(Type type, std::uint64_t flowId, Code code) {
  const auto payload = draxo::codePayload(code);
  return makeFrame(type, flowId, payload);
}

Frame counterFrame(Type type, std::uint64_t flowId, std::uint64_t value) {
  const auto payload = draxo::counterPayload(value);
  return makeFrame(type, flowId, payload);
}

// A destination's bytes go on as they come: with Nagle's algorithm a small write behind one
// not yet acknowledged would wait for a destination that delays its acknowledgements.
Error sendSmallWritesAtOnce(runtime::SocketControl& socket) {
  return socket.setIntOption(IPPROTO_TCP, TCP_NODELAY, 1);
}

std::span<const std::byte> asStdBytes(crypto::ByteView view) { return std::as_bytes(view); }

enum class FlowKind { tcp, udp, icmp };

// One received payload on its way to the destination, with the credit it cost the client.
struct Delivery {
  PayloadBuffer data;
  std::uint64_t charge = 0;
  bool fin = false;
};

struct Flow {
  std::uint64_t id = 0;
  FlowKind kind = FlowKind::tcp;
  bool ipv6 = false;  // ICMP echo flows: the family of the echo
  runtime::CancelToken token;
  runtime::CancelFunc cancel;
  runtime::CallbackRegistration closer;
  std::shared_ptr<runtime::Conn> conn;  // the destination; none for ICMP echo
  bool open = false;          // OpenOK queued
  bool terminal = false;      // reset by either side; nothing more is sent for it
  bool clientFIN = false;     // the client's FIN arrived
  bool finQueued = false;     // this node's FIN was queued
  bool finWritten = false;    // ... and written
  bool destFinished = false;  // everything the client sent, its FIN included, reached the destination
  bool closeSent = false;
  bool clientClosed = false;
  // Send credit the client granted this flow, and receive credit granted to the client.
  std::uint64_t sent = 0;
  std::uint64_t sendLimit = 0;
  std::uint64_t received = 0;
  std::uint64_t recvLimit = 0;
  std::uint64_t released = 0;
  // The receive window granted beyond what reached the destination, sized to the path as
  // the client sizes its own (WindowMeter), and everything that reached it.
  std::uint64_t window = 0;
  std::uint64_t consumed = 0;
  draxo::WindowMeter meter;
  std::deque<Delivery> pending;
  // Posted when `pending` grows; the flow's destination writer waits on it alone, so that
  // one flow's frame wakes no other flow.
  runtime::WakeSignal delivered;
};

struct Outgoing {
  Frame frame;
  bool endAfter = false;  // the session ends once this frame was written
};

// Everything here runs on the runtime's one thread: state is touched only between
// suspension points, so it needs no lock. `changed` wakes every waiter (writer, flows
// waiting for credit or queue room, destination writers) whenever state moves.
class NodeSession : public std::enable_shared_from_this<NodeSession> {
 public:
  NodeSession(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> carrier, NodeSettings settings,
              std::shared_ptr<ResumableSessions> sessions)
      : _rt(rt), _carrier(std::move(carrier)), _settings(std::move(settings)), _sessions(std::move(sessions)),
        _tcpDialer(rt, runtime::TcpDialOptions{.connectTimeout = std::chrono::milliseconds(_settings.connectTimeoutMs),
                                               .beforeConnect = sendSmallWritesAtOnce}),
        _udpDialer(rt) {
    auto child = runtime::CancelToken().withCancel();
    _token = child.token;
    _cancel = child.cancel;
    _tasks.emplace(rt, _token);
  }

  asio::awaitable<Error> run(std::shared_ptr<NodeSession> self);

 private:
  // A resume hello for a session this node keeps: answers for that session and moves it
  // onto this channel's carrier. The held session may run on another runtime: everything
  // of it is read and changed on its runtime's thread.
  asio::awaitable<Error> resumeOther(const draxo::Limits& hello);

  asio::awaitable<Error> handshake();
  asio::awaitable<Error> refuseHandshake(Code code, Error why);

  asio::awaitable<void> writer(std::shared_ptr<NodeSession> self);
  asio::awaitable<void> reader(std::shared_ptr<NodeSession> self);
  asio::awaitable<void> creditFlusher(std::shared_ptr<NodeSession> self);
  asio::awaitable<void> goAwayFault(std::shared_ptr<NodeSession> self, TimedFault fault);
  asio::awaitable<void> sessionErrorFault(std::shared_ptr<NodeSession> self, TimedFault fault);
  asio::awaitable<void> stallFault(std::shared_ptr<NodeSession> self, TimedFault fault);
  asio::awaitable<void> killFault(std::shared_ptr<NodeSession> self, TimedFault fault);

  asio::awaitable<void> openFlow(std::shared_ptr<NodeSession> self, std::shared_ptr<Flow> flow,
                                 draxo::Endpoint endpoint);
  asio::awaitable<void> destinationReader(std::shared_ptr<NodeSession> self, std::shared_ptr<Flow> flow);
  asio::awaitable<void> destinationWriter(std::shared_ptr<NodeSession> self, std::shared_ptr<Flow> flow);
  asio::awaitable<bool> reserveSend(std::shared_ptr<Flow> flow, std::uint64_t charge);
  asio::awaitable<bool> queueData(std::shared_ptr<Flow> flow, Frame frame);

  Error handle(Frame& frame);
  Error handleFlowFrame(Frame& frame);
  void handleOpen(Frame& frame);

  void end(Error why);
  void control(Frame frame, bool endAfter = false);
  void signal() { _changed.notify(); }
  void release(Flow& flow, std::uint64_t charge);
  // Grants the flow what reached its destination plus its window, when that is more.
  void grantFlow(Flow& flow);
  // A round trip for sizing windows: a ping unless one is out or the last answer is fresh.
  void measureRoundTrip();
  void flushCredit();
  void discardPending(Flow& flow);
  void abortFlow(const std::shared_ptr<Flow>& flow, Code code);
  void maybeClose(const std::shared_ptr<Flow>& flow);
  void remove(const std::shared_ptr<Flow>& flow);
  std::shared_ptr<Flow> findFlow(std::uint64_t id) const {
    auto it = _flows.find(id);
    return it == _flows.end() ? nullptr : it->second;
  }
  bool owns(const std::shared_ptr<Flow>& flow) const { return findFlow(flow->id) == flow; }

  runtime::Runtime& _rt;
  std::shared_ptr<runtime::Conn> _carrier;
  NodeSettings _settings;
  std::shared_ptr<ResumableSessions> _sessions;
  std::shared_ptr<ResumeStream> _resume;  // the records the frames travel in, when resumable
  std::string _sessionHex;
  bool _handedOver = false;  // this channel now carries another session
  runtime::TcpDialer _tcpDialer;
  runtime::UdpDialer _udpDialer;
  runtime::CancelToken _token;
  runtime::CancelFunc _cancel;
  runtime::Broadcast _changed;
  // Every task of the session, joined before the session is let go.
  std::optional<runtime::TaskGroup> _tasks;

  draxo::Limits _limits;
  crypto::Bytes _sessionId;
  bool _ended = false;
  Error _endError;
  bool _draining = false;
  time::MonoTime _stallUntil{};
  bool _stalledForGood = false;

  std::deque<Outgoing> _controls;
  std::deque<Frame> _data;

  std::map<std::uint64_t, std::shared_ptr<Flow>> _flows;
  std::uint64_t _high = 0;
  // Session credit: what this node may still send, and what it granted the client.
  std::uint64_t _sent = 0;
  std::uint64_t _sendLimit = 0;
  std::uint64_t _received = 0;
  std::uint64_t _recvLimit = 0;
  std::uint64_t _released = 0;
  // This node's own pings, which measure the round trip.
  std::uint64_t _pingToken = 0;
  time::MonoTime _pingAt{};
  time::MonoTime _pongAt{};
  time::Duration _rtt{};
};

asio::awaitable<Error> NodeSession::run(std::shared_ptr<NodeSession> self) {
  const Error refused = co_await handshake();
  if (refused) {
    _carrier->close();
    co_return refused;
  }
  if (_handedOver) {
    _cancel();
    co_return Error();
  }
  if (draxo::contains(_limits.Features, draxo::kFeatureCarrierResume)) {
    const std::size_t limit = std::min<std::size_t>(_limits.ConnectionWindow, 2 * 1024 * 1024);
    _resume = std::make_shared<ResumeStream>(_token, _carrier, limit);
    _carrier = _resume;
    _sessions->keep(_sessionHex, ResumableSessions::Held{weak_from_this(), &_rt});
    _tasks->spawn(_resume->writer(_resume));
  }
  _sendLimit = _limits.ConnectionWindow;
  if (draxo::contains(_limits.Features, draxo::kFeatureInitialCredit64K)) {
    _sendLimit = std::min<std::uint64_t>(_sendLimit, 65536);
  }
  _recvLimit = _limits.ConnectionWindow;

  _tasks->spawn(writer(self));
  _tasks->spawn(reader(self));
  _tasks->spawn(creditFlusher(self));
  if (_settings.goAway) _tasks->spawn(goAwayFault(self, *_settings.goAway));
  if (_settings.sessionError) _tasks->spawn(sessionErrorFault(self, *_settings.sessionError));
  if (_settings.stallReads) _tasks->spawn(stallFault(self, *_settings.stallReads));
  if (_settings.kill) _tasks->spawn(killFault(self, *_settings.kill));
  const Error ended = co_await _token.done();
  (void)ended;
  const Error joined = co_await _tasks->join();
  (void)joined;
  co_return _endError;
}

asio::awaitable<Error> NodeSession::refuseHandshake(Code code, Error why) {
  const Frame refusal = codeFrame(Type::SessionError, 0, code);
  const Error wrote = co_await draxo::WriteFrame(*_carrier, refusal);
  (void)wrote;
  co_return why ? why : code.err();
}

asio::awaitable<Error> NodeSession::handshake() {
  auto hello = co_await draxo::ReadFrame(*_carrier, draxo::kHandshakeMaxPayload, false);
  if (!hello) co_return hello.error();
  if (hello->Type != Type::Hello) {
    const Error why = draxo::protocolErrorWith("the first frame is not a Hello");
    const Error refused = co_await refuseHandshake(draxo::ProtocolError, why);
    co_return refused;
  }
  if (_settings.handshakeErrorCode != 0) {
    const Error none;
    const Error refused = co_await refuseHandshake(Code(_settings.handshakeErrorCode), none);
    co_return refused;
  }
  draxo::Limits offer;
  Error unfit = draxo::StrictJSON(hello->Payload.view(), offer);
  if (!unfit) unfit = offer.Validate(false);
  if (unfit) {
    const Error refused = co_await refuseHandshake(draxo::codeOf(unfit).value_or(draxo::ProtocolError), unfit);
    co_return refused;
  }
  if (!offer.ResumeID.empty()) {
    const Error resumed = co_await resumeOther(offer);
    co_return resumed;
  }
  _sessionId.resize(16);
  crypto::fillRandom(_sessionId);
  _sessionHex = crypto::hexEncode(_sessionId);
  auto selection = selectLimits(offer, _settings, _sessionHex, _sessions != nullptr);
  if (!selection) {
    const Error err = selection.error();
    const Error refused = co_await refuseHandshake(draxo::codeOf(err).value_or(draxo::ProtocolError), err);
    co_return refused;
  }
  _limits = *selection;
  const std::string document = _limits.marshalJSON();
  const Frame settingsFrame = makeFrame(Type::Settings, 0, crypto::asBytes(document));
  const Error wrote = co_await draxo::WriteFrame(*_carrier, settingsFrame);
  if (wrote) co_return wrote;

  auto ready = co_await draxo::ReadFrame(*_carrier, draxo::kHandshakeMaxPayload, false);
  if (!ready) co_return ready.error();
  const auto got = ready->Payload.view();
  if (ready->Type != Type::Ready || !std::equal(got.begin(), got.end(), _sessionId.begin(), _sessionId.end())) {
    const Error why = draxo::protocolErrorWith("no Ready for the session");
    const Error refused = co_await refuseHandshake(draxo::ProtocolError, why);
    co_return refused;
  }
  co_return Error();
}

// Runs `fn` on `there`'s thread and comes back to `here`'s, answering what `fn` answered.
template <class Fn>
asio::awaitable<std::invoke_result_t<Fn>> runOn(runtime::Runtime& there, runtime::Runtime& here, Fn fn) {
  co_await asio::dispatch(asio::bind_executor(there.executor(), asio::use_awaitable));
  auto answer = fn();
  co_await asio::dispatch(asio::bind_executor(here.executor(), asio::use_awaitable));
  co_return answer;
}

asio::awaitable<Error> NodeSession::resumeOther(const draxo::Limits& hello) {
  // What the resumed session answers with, fixed at its own handshake.
  struct Facts {
    std::string settings;
    crypto::Bytes sessionId;
  };
  std::optional<ResumableSessions::Held> held;
  if (_sessions) held = _sessions->find(hello.ResumeID);
  std::optional<Facts> facts;
  if (held) {
    // The session is locked, and let go, only on its own thread: should this be the last
    // hold on it, it is destroyed there too.
    facts = co_await runOn(*held->home, _rt, [&held]() -> std::optional<Facts> {
      auto session = held->session.lock();
      if (!session || session->_ended || !session->_resume) return std::nullopt;
      return Facts{session->_limits.marshalJSON(), session->_sessionId};
    });
  }
  if (!facts) {
    const Error none;
    const Error refused = co_await refuseHandshake(draxo::SessionUnavailable, none);
    co_return refused;
  }
  const Frame settingsFrame = makeFrame(Type::Settings, 0, crypto::asBytes(facts->settings));
  const Error wrote = co_await draxo::WriteFrame(*_carrier, settingsFrame);
  if (wrote) co_return wrote;
  auto ready = co_await draxo::ReadFrame(*_carrier, draxo::kHandshakeMaxPayload, false);
  if (!ready) co_return ready.error();
  const auto got = ready->Payload.view();
  bool attached = false;
  const auto& id = facts->sessionId;
  if (ready->Type == Type::Ready && std::equal(got.begin(), got.end(), id.begin(), id.end())) {
    // From the attach on, the carrier is the held session's, on its thread; nothing here
    // touches it again.
    attached = co_await runOn(*held->home, _rt, [&held, carrier = _carrier] {
      auto session = held->session.lock();
      if (!session || session->_ended) return false;
      if (auto handed = std::dynamic_pointer_cast<HandedCarrier>(carrier)) handed->moveTo(*held->home);
      session->_resume->attach(carrier);
      return true;
    });
  }
  if (!attached) {
    const Error why = draxo::protocolErrorWith("no Ready for the resumed session");
    const Error refused = co_await refuseHandshake(draxo::ProtocolError, why);
    co_return refused;
  }
  _handedOver = true;
  co_return Error();
}

void NodeSession::end(Error why) {
  if (_ended) return;
  _ended = true;
  _endError = why;
  if (_sessions) _sessions->forget(_sessionHex);
  for (auto& [id, flow] : _flows) flow->cancel();
  _flows.clear();
  _cancel();
  _carrier->close();
  signal();
}

void NodeSession::control(Frame frame, bool endAfter) {
  if (_ended) return;
  if (_controls.size() >= kMaxQueuedControls) {
    end(draxo::LimitExceeded.err());
    return;
  }
  _controls.push_back(Outgoing{std::move(frame), endAfter});
  signal();
}

asio::awaitable<void> NodeSession::writer(std::shared_ptr<NodeSession> self) {
  // Every frame queued when the writer comes round goes out in one write of the carrier,
  // in the order one frame at a time would take (controls first), up to kCarrierWriteBytes.
  crypto::Bytes batch;
  std::vector<std::uint64_t> fins;
  while (!_ended) {
    const auto seen = _changed.generation();
    batch.clear();
    fins.clear();
    std::optional<Error> endAfter;
    Error failed;
    while (batch.size() < kCarrierWriteBytes && !endAfter) {
      Outgoing next;
      if (!_controls.empty()) {
        next = std::move(_controls.front());
        _controls.pop_front();
      } else if (!_data.empty()) {
        next.frame = std::move(_data.front());
        _data.pop_front();
        signal();  // room for a waiting flow
      } else {
        break;
      }
      const Type type = next.frame.Type;
      if (type == Type::Data || type == Type::Datagram || type == Type::FIN) {
        // Nothing more goes out for a flow that was reset: the client has forgotten it.
        auto flow = findFlow(next.frame.FlowID);
        if (!flow || flow->terminal) continue;
      }
      if (Error err = draxo::AppendFrame(batch, next.frame)) {
        failed = err;
        break;
      }
      if (next.endAfter) {
        endAfter = type == Type::SessionError ? readCode(next.frame.Payload.view()).err() : Error();
      }
      if (type == Type::FIN) fins.push_back(next.frame.FlowID);
    }
    if (batch.empty() && !failed) {
      auto woke = co_await _changed.waitChange(seen, _token);
      if (!woke) break;
      continue;
    }
    if (!batch.empty()) {
      if (const Error wrote = co_await draxo::writeAll(*_carrier, batch)) failed = wrote;
    }
    if (failed) {
      end(failed);
      break;
    }
    if (endAfter) {
      end(*endAfter);
      break;
    }
    for (const std::uint64_t id : fins) {
      if (auto flow = findFlow(id)) {
        flow->finWritten = true;
        maybeClose(flow);
      }
    }
  }
  (void)self;
}

asio::awaitable<void> NodeSession::reader(std::shared_ptr<NodeSession> self) {
  while (!_ended) {
    auto frame = co_await draxo::ReadFrame(*_carrier, _limits.MaxPayload, true);
    if (!frame) {
      end(frame.error());
      break;
    }
    // A stall holds the frame just read: nothing the client sends from now on is answered.
    while (!_ended && (_stalledForGood || _rt.now() < _stallUntil)) {
      const auto seen = _changed.generation();
      runtime::Result<std::uint64_t> woke;
      if (_stalledForGood) {
        woke = co_await _changed.waitChange(seen, _token);
      } else {
        const time::MonoTime until = _stallUntil;
        woke = co_await _changed.waitChangeUntil(seen, _rt, until, _token);
      }
    }
    if (_ended) break;
    if (auto err = handle(*frame)) {
      control(codeFrame(Type::SessionError, 0, draxo::codeOf(err).value_or(draxo::ProtocolError)), true);
      break;
    }
  }
  (void)self;
}

Error NodeSession::handle(Frame& frame) {
  if (!draxo::known(frame.Type)) return {};  // an extension frame
  if (frame.FlowID != 0) return handleFlowFrame(frame);
  const auto payload = frame.Payload.view();
  switch (frame.Type) {
    case Type::Ping:
      control(makeFrame(Type::Pong, 0, payload));
      return {};
    case Type::Pong:
      // The answer to this node's ping gives the round trip; any other is let be.
      if (_pingToken != 0 && readCounter(payload) == _pingToken) {
        _rtt = _rt.now() - _pingAt;
        _pongAt = _rt.now();
        _pingToken = 0;
      }
      return {};
    case Type::ConnectionCredit: {
      const std::uint64_t grant = readCounter(payload);
      if (grant < _sendLimit || grant < _sent || grant - _sent > _limits.ConnectionWindow) {
        return draxo::protocolErrorWith("connection credit out of range");
      }
      _sendLimit = grant;
      signal();
      return {};
    }
    default:
      return draxo::protocolErrorWith("session frame a client does not send");
  }
}

Error NodeSession::handleFlowFrame(Frame& frame) {
  if (frame.Type == Type::OpenTCP || frame.Type == Type::OpenUDP) {
    if (frame.FlowID <= _high) return draxo::protocolErrorWith("flow id not above the last one");
    _high = frame.FlowID;
    handleOpen(frame);
    return {};
  }
  auto flow = findFlow(frame.FlowID);
  if (!flow) {
    // A Close may answer a flow this node has already let go of, and a Reset may cross the
    // refusal of its open (the client gave the open up as the OpenErr was on its way).
    if ((frame.Type == Type::Close || frame.Type == Type::Reset) && frame.FlowID <= _high) return {};
    return draxo::protocolErrorWith("frame for an unknown flow");
  }
  const auto payload = frame.Payload.view();
  switch (frame.Type) {
    case Type::Data:
    case Type::Datagram: {
      const std::uint64_t charge = payload.size() + draxo::HeaderSize;
      if (charge > _recvLimit - _received || charge > flow->recvLimit - flow->received) {
        return draxo::protocolErrorWith("receive credit exceeded");
      }
      _received += charge;
      flow->received += charge;
      if (flow->terminal) {
        release(*flow, charge);
        return {};
      }
      const bool wrongKind = (frame.Type == Type::Data) != (flow->kind == FlowKind::tcp);
      if (wrongKind || flow->clientFIN || !flow->open) {
        release(*flow, charge);
        abortFlow(flow, draxo::ProtocolError);
        return {};
      }
      if (flow->kind == FlowKind::icmp) {
        release(*flow, charge);
        auto reply = echoReply(payload, flow->ipv6);
        const std::uint64_t cost = reply ? reply->size() + draxo::HeaderSize : 0;
        // Echo is lossy: a reply without credit for it is dropped.
        if (reply && cost <= _sendLimit - _sent && cost <= flow->sendLimit - flow->sent &&
            _data.size() < kMaxQueuedData) {
          _sent += cost;
          flow->sent += cost;
          _data.push_back(makeFrame(Type::Datagram, flow->id, *reply));
          signal();
        }
        return {};
      }
      flow->pending.push_back(Delivery{std::move(frame.Payload), charge, false});
      flow->delivered.post();
      return {};
    }
    case Type::FIN:
      if (flow->terminal) return {};
      if (flow->kind != FlowKind::tcp || !flow->open || flow->clientFIN) {
        abortFlow(flow, draxo::ProtocolError);
        return {};
      }
      flow->clientFIN = true;
      flow->pending.push_back(Delivery{{}, 0, true});
      flow->delivered.post();
      signal();
      return {};
    case Type::Reset: {
      flow->terminal = true;
      discardPending(*flow);
      flow->cancel();
      if (!flow->closeSent) {
        flow->closeSent = true;
        control(makeFrame(Type::Close, flow->id));
      }
      remove(flow);
      return {};
    }
    case Type::FlowCredit: {
      if (flow->terminal) return {};
      const std::uint64_t grant = readCounter(payload);
      if (grant < flow->sendLimit || grant < flow->sent || grant - flow->sent > _limits.MaxStreamWindow) {
        return draxo::protocolErrorWith("flow credit out of range");
      }
      flow->sendLimit = grant;
      signal();
      return {};
    }
    case Type::Close:
      if (flow->terminal) {
        // The client's answer to this node's Reset.
        remove(flow);
        return {};
      }
      if (!(flow->clientFIN && flow->finQueued)) {
        abortFlow(flow, draxo::ProtocolError);
        return {};
      }
      flow->clientClosed = true;
      if (flow->closeSent) {
        remove(flow);
      } else {
        maybeClose(flow);
      }
      return {};
    default:
      return draxo::protocolErrorWith("flow frame a client does not send");
  }
}

void NodeSession::handleOpen(Frame& frame) {
  const bool udp = frame.Type == Type::OpenUDP;
  const std::uint64_t id = frame.FlowID;
  auto refuse = [&](Code code) { control(codeFrame(Type::OpenErr, id, code)); };
  auto endpoint = draxo::DecodeEndpoint(frame.Payload.view());
  if (!endpoint) return refuse(draxo::ProtocolError);
  if (_draining) return refuse(draxo::Draining);
  if (_settings.refuseOpensCode != 0) return refuse(Code(_settings.refuseOpensCode));
  if (_flows.size() >= _limits.MaxFlows) return refuse(draxo::LimitExceeded);
  if (udp && !draxo::contains(_limits.Features, draxo::kFeatureUDP)) return refuse(draxo::FeatureUnsupported);
  if (!endpoint->RoutingDomain.empty() && _limits.RoutingRevision == 0) return refuse(draxo::FeatureUnsupported);
  if (!endpoint->ExitHint.empty() &&
      (_limits.RoutingRevision == 0 || !draxo::contains(_limits.Features, draxo::kFeatureExitHint))) {
    return refuse(draxo::FeatureUnsupported);
  }
  if (endpoint->ICMPEcho && !udp) return refuse(draxo::FeatureUnsupported);
  if (endpoint->ICMPEcho && !endpoint->RoutingDomain.empty() &&
      !draxo::contains(_limits.Features, draxo::kFeatureRoutedICMP)) {
    return refuse(draxo::FeatureUnsupported);
  }
  std::error_code ec;
  const auto literal = asio::ip::make_address(endpoint->Host, ec);
  const bool ipv6 = !ec && literal.is_v6() && !literal.to_v6().is_v4_mapped();
  if (ipv6 && !draxo::contains(_limits.Features, draxo::kFeatureIPv6)) return refuse(draxo::FeatureUnsupported);

  auto flow = std::make_shared<Flow>();
  flow->id = id;
  flow->kind = endpoint->ICMPEcho ? FlowKind::icmp : (udp ? FlowKind::udp : FlowKind::tcp);
  flow->ipv6 = ipv6;
  auto child = _token.withCancel();
  flow->token = child.token;
  flow->cancel = child.cancel;
  flow->sendLimit = _limits.StreamWindow;
  flow->recvLimit = _limits.StreamWindow;
  flow->window = _limits.StreamWindow;
  _flows[id] = flow;
  _tasks->spawn(openFlow(shared_from_this(), flow, *endpoint));
}

asio::awaitable<void> NodeSession::openFlow(std::shared_ptr<NodeSession> self, std::shared_ptr<Flow> flow,
                                            draxo::Endpoint endpoint) {
  draxo::Endpoint bound;
  if (flow->kind == FlowKind::icmp) {
    bound.Host = flow->ipv6 ? "::1" : "127.0.0.1";
    bound.Port = 1;
  } else {
    std::string address;
    if (endpoint.DNSService) {
      address = _settings.resolver;
    } else {
      address = runtime::joinHostPort(endpoint.Host, std::to_string(endpoint.Port));
    }
    Error failed;
    if (address.empty()) {
      failed = Error::make(ErrorKind::unreachable, "no resolver for the DNS service");
    } else if (flow->kind == FlowKind::tcp) {
      auto dialed = co_await _tcpDialer.dial(flow->token, address);
      if (dialed) {
        flow->conn = *dialed;
      } else {
        failed = dialed.error();
      }
    } else {
      auto dialed = co_await _udpDialer.dial(flow->token, address);
      if (dialed) {
        flow->conn = *dialed;
      } else {
        failed = dialed.error();
      }
    }
    if (failed) {
      if (owns(flow) && !flow->terminal) {
        control(codeFrame(Type::OpenErr, flow->id, dialFailureCode(failed)));
        _flows.erase(flow->id);
      }
      flow->cancel();
      co_return;
    }
    auto conn = flow->conn;
    flow->closer = flow->token.onDone([conn] { conn->close(); });
    const auto local = conn->localAddress();
    bound.Host = local.host();
    bound.Port = local.port();
  }
  if (!owns(flow) || flow->terminal) {
    flow->cancel();
    co_return;
  }
  auto binary = bound.MarshalBinary();
  if (!binary || bound.Port == 0) {
    abortFlow(flow, draxo::InternalError);
    co_return;
  }
  flow->open = true;
  control(makeFrame(Type::OpenOK, flow->id, *binary));
  if (flow->conn) {
    _tasks->spawn(destinationReader(self, flow));
    _tasks->spawn(destinationWriter(self, flow));
  }
}

asio::awaitable<bool> NodeSession::reserveSend(std::shared_ptr<Flow> flow, std::uint64_t charge) {
  for (;;) {
    if (_ended || flow->terminal) co_return false;
    if (charge <= _sendLimit - _sent && charge <= flow->sendLimit - flow->sent) {
      _sent += charge;
      flow->sent += charge;
      co_return true;
    }
    const auto seen = _changed.generation();
    auto woke = co_await _changed.waitChange(seen, flow->token);
    if (!woke) co_return false;
  }
}

asio::awaitable<bool> NodeSession::queueData(std::shared_ptr<Flow> flow, Frame frame) {
  for (;;) {
    if (_ended || flow->terminal) co_return false;
    if (_data.size() < kMaxQueuedData) {
      _data.push_back(std::move(frame));
      signal();
      co_return true;
    }
    const auto seen = _changed.generation();
    auto woke = co_await _changed.waitChange(seen, flow->token);
    if (!woke) co_return false;
  }
}

asio::awaitable<void> NodeSession::destinationReader(std::shared_ptr<NodeSession> self, std::shared_ptr<Flow> flow) {
  auto conn = flow->conn;
  if (flow->kind == FlowKind::tcp) {
    const std::size_t piece = _limits.MaxTCPData;
    for (;;) {
      PayloadBuffer buffer = draxo::acquirePayloadBuffer(piece);
      auto space = buffer.writable();
      const std::span<std::byte> into(reinterpret_cast<std::byte*>(space.data()), piece);
      auto got = co_await conn->read(into);
      if (!got.ok()) {
        if (runtime::is(got.error, ErrorKind::endOfStream)) {
          Frame fin = makeFrame(Type::FIN, flow->id);
          const bool queued = co_await queueData(flow, std::move(fin));
          if (queued) flow->finQueued = true;
        } else if (owns(flow) && !flow->terminal) {
          abortFlow(flow, runtime::is(got.error, ErrorKind::closed) ? draxo::Normal : draxo::Unreachable);
        }
        break;
      }
      buffer.resize(got.bytes);
      const bool reserved = co_await reserveSend(flow, got.bytes + draxo::HeaderSize);
      if (!reserved) break;
      Frame data;
      data.Type = Type::Data;
      data.FlowID = flow->id;
      data.Payload = std::move(buffer);
      const bool queued = co_await queueData(flow, std::move(data));
      if (!queued) break;
    }
  } else {
    auto* datagrams = conn->as<runtime::DatagramReader>();
    while (datagrams) {
      auto got = co_await datagrams->readDatagram();
      if (!got) {
        // A destination that answers "port unreachable" is no reason to end the flow.
        if (runtime::is(got.error(), ErrorKind::refused)) continue;
        if (owns(flow) && !flow->terminal && !flow->token.isDone()) abortFlow(flow, draxo::Unreachable);
        break;
      }
      const auto& bytes = *got;
      if (bytes.size() > _limits.MaxDatagram) continue;
      const bool reserved = co_await reserveSend(flow, bytes.size() + draxo::HeaderSize);
      if (!reserved) break;
      Frame datagram;
      datagram.Type = Type::Datagram;
      datagram.FlowID = flow->id;
      datagram.Payload = PayloadBuffer::copyOf(
          crypto::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
      const bool queued = co_await queueData(flow, std::move(datagram));
      if (!queued) break;
    }
  }
  (void)self;
}

asio::awaitable<void> NodeSession::destinationWriter(std::shared_ptr<NodeSession> self, std::shared_ptr<Flow> flow) {
  auto conn = flow->conn;
  std::vector<std::byte> joined;
  while (!_ended && !flow->terminal) {
    if (flow->pending.empty()) {
      // Every way a flow or the session ends cancels the flow's token.
      if (auto ended = co_await flow->delivered.wait(flow->token)) break;
      continue;
    }
    Delivery next = std::move(flow->pending.front());
    flow->pending.pop_front();
    if (next.fin) {
      if (auto* half = conn->as<runtime::HalfCloser>()) half->closeWrite();
      flow->destFinished = true;
      maybeClose(flow);
      break;
    }
    std::span<const std::byte> bytes = asStdBytes(next.data.view());
    std::uint64_t charge = next.charge;
    if (flow->kind == FlowKind::tcp && !flow->pending.empty() && !flow->pending.front().fin) {
      // A TCP destination takes the payloads queued behind this one in the same write.
      joined.assign(bytes.begin(), bytes.end());
      while (!flow->pending.empty() && !flow->pending.front().fin &&
             joined.size() + flow->pending.front().data.size() <= kDestinationWriteBytes) {
        const auto more = asStdBytes(flow->pending.front().data.view());
        joined.insert(joined.end(), more.begin(), more.end());
        charge += flow->pending.front().charge;
        flow->pending.pop_front();
      }
      bytes = joined;
    }
    auto wrote = co_await conn->write(bytes);
    // The session's credit comes back even when the flow ended meanwhile.
    release(*flow, charge);
    if (!owns(flow) || flow->terminal) break;
    if (!wrote.ok() && flow->kind == FlowKind::tcp) {
      abortFlow(flow, draxo::Unreachable);
      break;
    }
  }
  (void)self;
}

void NodeSession::release(Flow& flow, std::uint64_t charge) {
  _released += charge;
  flow.released += charge;
  if (_released >= _limits.ConnectionWindow / 4) {
    _recvLimit += _released;
    _released = 0;
    control(counterFrame(Type::ConnectionCredit, 0, _recvLimit));
  }
  flow.consumed += charge;
  // Once the flow's Close is out, nothing more of it goes on the wire.
  if (flow.terminal || flow.closeSent) return;
  if (flow.kind == FlowKind::tcp) {
    // A flow that has moved half a window is worth sizing; its first round trip is measured.
    if (flow.consumed >= flow.window / 2) measureRoundTrip();
    const std::uint64_t largest = std::min(_limits.MaxStreamWindow, _limits.ConnectionWindow);
    if (auto wanted = flow.meter.measure(flow.consumed, _rt.now(), _rtt); wanted && *wanted > flow.window) {
      flow.window = std::min(*wanted, largest);
      grantFlow(flow);
      return;
    }
  }
  if (flow.released >= flow.window / 4) grantFlow(flow);
}

void NodeSession::grantFlow(Flow& flow) {
  flow.released = 0;
  if (flow.consumed + flow.window <= flow.recvLimit) return;
  flow.recvLimit = flow.consumed + flow.window;
  control(counterFrame(Type::FlowCredit, flow.id, flow.recvLimit));
}

void NodeSession::measureRoundTrip() {
  const time::MonoTime now = _rt.now();
  if (_pingToken != 0 || (_rtt != time::Duration::zero() && now - _pongAt < kRttRefresh)) return;
  _pingToken = static_cast<std::uint64_t>(now.time_since_epoch().count()) | 1;
  _pingAt = now;
  control(counterFrame(Type::Ping, 0, _pingToken));
}

void NodeSession::flushCredit() {
  if (_released > 0) {
    _recvLimit += _released;
    _released = 0;
    control(counterFrame(Type::ConnectionCredit, 0, _recvLimit));
  }
  for (auto& [id, flow] : _flows) {
    if (flow->terminal || flow->closeSent || flow->released == 0) continue;
    grantFlow(*flow);
  }
}

void NodeSession::discardPending(Flow& flow) {
  std::uint64_t charges = 0;
  for (const auto& delivery : flow.pending) charges += delivery.charge;
  flow.pending.clear();
  if (charges > 0) release(flow, charges);
}

void NodeSession::abortFlow(const std::shared_ptr<Flow>& flow, Code code) {
  if (flow->terminal) return;
  flow->terminal = true;
  discardPending(*flow);
  flow->cancel();
  control(codeFrame(Type::Reset, flow->id, code));
  signal();
}

void NodeSession::maybeClose(const std::shared_ptr<Flow>& flow) {
  if (flow->terminal || flow->closeSent || !flow->finWritten || !flow->destFinished) return;
  flow->closeSent = true;
  control(makeFrame(Type::Close, flow->id));
  if (flow->clientClosed) remove(flow);
}

void NodeSession::remove(const std::shared_ptr<Flow>& flow) {
  if (!owns(flow)) return;
  discardPending(*flow);
  _flows.erase(flow->id);
  flow->terminal = true;
  flow->cancel();
  signal();
}

asio::awaitable<void> NodeSession::creditFlusher(std::shared_ptr<NodeSession> self) {
  while (!_ended) {
    const time::Duration every = kCreditFlushEvery;
    const Error slept = co_await runtime::sleepFor(_rt, every, _token);
    if (slept) break;
    flushCredit();
  }
  (void)self;
}

asio::awaitable<void> NodeSession::goAwayFault(std::shared_ptr<NodeSession> self, TimedFault fault) {
  const time::Duration after = std::chrono::milliseconds(fault.afterMs);
  const Error slept = co_await runtime::sleepFor(_rt, after, _token);
  if (slept) co_return;
  crypto::Bytes payload;
  const auto code = draxo::codePayload(Code(fault.code));
  payload.insert(payload.end(), code.begin(), code.end());
  for (int shift = 24; shift >= 0; shift -= 8) payload.push_back(static_cast<std::uint8_t>(fault.durationMs >> shift));
  _draining = true;
  control(makeFrame(Type::GoAway, 0, payload));
  const time::Duration linger = std::chrono::milliseconds(fault.durationMs) + kGoAwayGrace;
  const Error lingered = co_await runtime::sleepFor(_rt, linger, _token);
  if (lingered) co_return;
  end(Code(fault.code).err());
  (void)self;
}

asio::awaitable<void> NodeSession::sessionErrorFault(std::shared_ptr<NodeSession> self, TimedFault fault) {
  const time::Duration after = std::chrono::milliseconds(fault.afterMs);
  const Error slept = co_await runtime::sleepFor(_rt, after, _token);
  if (slept) co_return;
  control(codeFrame(Type::SessionError, 0, Code(fault.code)), true);
  (void)self;
}

asio::awaitable<void> NodeSession::stallFault(std::shared_ptr<NodeSession> self, TimedFault fault) {
  const time::Duration after = std::chrono::milliseconds(fault.afterMs);
  const Error slept = co_await runtime::sleepFor(_rt, after, _token);
  if (slept) co_return;
  if (fault.durationMs == 0) {
    _stalledForGood = true;
  } else {
    _stallUntil = _rt.now() + std::chrono::milliseconds(fault.durationMs);
  }
  signal();
  if (!_stalledForGood) co_return;
  // A node that reads nothing cannot see its channel end either: it gives up after a
  // while, so no stalled node outlives its test for long.
  const time::Duration limit = kStallForGoodLimit;
  const Error waited = co_await runtime::sleepFor(_rt, limit, _token);
  if (!waited) end(draxo::IdleTimeout.err());
  (void)self;
}

asio::awaitable<void> NodeSession::killFault(std::shared_ptr<NodeSession> self, TimedFault fault) {
  const time::Duration after = std::chrono::milliseconds(fault.afterMs);
  const Error slept = co_await runtime::sleepFor(_rt, after, _token);
  if (slept) co_return;
  if (_sessions) {
    // One process serves every channel: the channel dies, not the node. A resumable
    // session waits for its next channel.
    if (_resume) {
      _resume->dropCarrier();
    } else {
      end(runtime::closedError());
    }
    co_return;
  }
  // Gone without a word, as a node process that crashed: sshd reports the signal.
  ::kill(::getpid(), SIGKILL);
  (void)self;
}

}  // namespace

std::shared_ptr<ResumableSessions> makeResumableSessions() { return std::make_shared<ResumableSessions>(); }

asio::awaitable<runtime::Error> serveNodeSession(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> carrier,
                                                 NodeSettings settings) {
  std::shared_ptr<ResumableSessions> none;
  const Error ended = co_await serveNodeSession(rt, std::move(carrier), std::move(settings), none);
  co_return ended;
}

asio::awaitable<runtime::Error> serveNodeSession(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> carrier,
                                                 NodeSettings settings, std::shared_ptr<ResumableSessions> sessions) {
  auto session = std::make_shared<NodeSession>(rt, std::move(carrier), std::move(settings), std::move(sessions));
  const Error ended = co_await session->run(session);
  co_return ended;
}

}  // namespace korvel::testing::draxo_node
