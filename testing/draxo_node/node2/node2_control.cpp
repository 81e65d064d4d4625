// The control stream of a node session (capabilities, authorisation, opens, resets,
// go-away, final counts), the TCP flows' destinations and the datagram associations:
// UDP destinations, the DNS service (forwarded to the settings' resolver) and ICMP echo
// (answered by the node itself).

#include "testing/draxo_node/node2/node2_session.h"

#include "lib/crypto/big_endian.h"
#include "lib/json/writer.h"
#include "lib/runtime/conn_address.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/timer.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"
#include "native/draxo/core/wire/strict_json.h"
#include "testing/draxo_node/node/icmp_echo.h"
#include "testing/draxo_node/node/dial_codes.h"

#include <asio/ip/address.hpp>

#include <algorithm>

namespace korvel::testing::draxo_node {

namespace {

namespace draxo2 = core::draxo2;
namespace draxo = core::draxo;
using draxo2::ctrlType;
using draxo2::frameType;
using runtime::Error;
using runtime::ErrorKind;

// Datagram sequences of the client remembered per association.
constexpr std::size_t kSeenDatagrams = 1024;
// Datagrams on their way to one destination; more are dropped.
constexpr std::size_t kWritesInFlight = 64;

crypto::Bytes codeBytes(draxo::Code code) {
  crypto::Bytes out(2);
  crypto::storeBe16(out.data(), code.value());
  return out;
}

// A JSON payload of the client must read strictly as an object.
Error objectPayload(crypto::ByteView payload, std::string_view what) {
  auto document = draxo::strictDocument(payload);
  if (!document) return draxo2::protocolErrorWith(std::string(what) + ": " + document.error().message());
  if (!document->is_object()) return draxo2::protocolErrorWith(std::string(what) + " is not an object");
  return {};
}

asio::awaitable<void> writeDatagram(std::shared_ptr<Assoc2> a, std::shared_ptr<runtime::DatagramConn> conn,
                                    crypto::Bytes datagram) {
  auto wrote = co_await conn->write(std::as_bytes(std::span(datagram)));
  (void)wrote;
  --a->writing;
}

}  // namespace

void Session2::sendCtrl(ctrlType t, std::uint32_t flow, crypto::ByteView payload) {
  auto found = _streams.find(0);
  if (found == _streams.end()) return;
  draxo2::ctrlMsg m;
  m.t = t;
  m.flow = flow;
  m.payload.assign(payload.begin(), payload.end());
  crypto::Bytes bytes;
  draxo2::appendCtrl(bytes, m);
  pushPending(*found->second, bytes);
}

asio::awaitable<void> Session2::ctrlLoop(std::shared_ptr<Session2> self, std::shared_ptr<runtime::Conn> pipe) {
  while (!_ended) {
    auto m = co_await draxo2::readCtrl(*pipe);
    if (_ended) break;
    if (!m) {
      failSession(draxo::ProtocolError);
      break;
    }
    if (Error err = handleCtrl(*m)) {
      failSession(draxo::codeOf(err).value_or(draxo::ProtocolError));
      break;
    }
  }
  (void)self;
}

Error Session2::handleCtrl(draxo2::ctrlMsg& m) {
  const crypto::ByteView payload = m.payload;
  switch (m.t) {
    case ctrlType::cCapabilities:
      if (Error err = objectPayload(payload, "capabilities")) return err;
      _capabilities = true;
      return {};
    case ctrlType::cSession: {
      if (!_capabilities) return draxo2::protocolErrorWith("session information before the capabilities");
      if (Error err = objectPayload(payload, "session information")) return err;
      if (_authorized) return {};
      _authorized = true;
      const json::Json grant{{"policy_generation", 1}, {"lease_seconds", 3600}};
      auto written = json::writeCompact(grant, json::Utf8Policy::RefuseInvalid);
      const std::string text = written ? std::move(written).value() : std::string("{}");
      sendCtrl(ctrlType::cAuthorized, 0, crypto::asBytes(text));
      return {};
    }
    case ctrlType::cGoAway: {
      // The first one counts: its drain ends the session.
      if (_draining) return {};
      _draining = true;
      const std::uint32_t drainMs = draxo2::u32(payload, 2);
      _failError = draxo::Code(crypto::loadBe16(payload.data())).err();
      _tasks->spawn(goAwayTimer(shared_from_this(), std::chrono::milliseconds(drainMs)));
      return {};
    }
    case ctrlType::cOpenTCP:
    case ctrlType::cOpenUDP:
      if (m.flow <= _high) return draxo2::protocolErrorWith("flow id not above the last one");
      _high = m.flow;
      open(m);
      return {};
    case ctrlType::cReset:
      resetFlow(m.flow, draxo::Code(crypto::loadBe16(payload.data())), false);
      return {};
    case ctrlType::cFinal:
      if (!_credit) return draxo2::protocolErrorWith("final count in a session without credit");
      return onFinal(m.flow, crypto::loadBe64(payload.data()));
    default:
      return draxo2::protocolErrorWith("control message a client does not send");
  }
}

asio::awaitable<void> Session2::goAwayTimer(std::shared_ptr<Session2> self, time::Duration drain) {
  const Error slept = co_await runtime::sleepFor(_rt, drain, _token);
  if (!slept) end(_failError ? _failError : runtime::closedError());
  (void)self;
}

void Session2::open(draxo2::ctrlMsg& m) {
  const bool udp = m.t == ctrlType::cOpenUDP;
  const std::uint32_t id = m.flow;
  auto refuse = [&](draxo::Code code) { sendCtrl(ctrlType::cOpenErr, id, codeBytes(code)); };
  auto endpoint = draxo::DecodeEndpoint(m.payload);
  if (!endpoint) return refuse(draxo::ProtocolError);
  if (!_authorized) return refuse(draxo::PolicyDenied);
  if (_draining) return refuse(draxo::Draining);
  if (_node.refuseOpensCode != 0) return refuse(draxo::Code(_node.refuseOpensCode));
  if (_streams.size() - 1 + _assocs.size() >= _chosen.MaxFlows) return refuse(draxo::LimitExceeded);
  if (!endpoint->RoutingDomain.empty() && _routingRevision == 0) return refuse(draxo::FeatureUnsupported);
  if (!endpoint->ExitHint.empty()) return refuse(draxo::FeatureUnsupported);
  if (endpoint->ICMPEcho && !udp) return refuse(draxo::FeatureUnsupported);
  if (!udp) {
    auto st = newStream(id, false);
    _tasks->spawn(openStream(shared_from_this(), st, *endpoint));
    return;
  }
  auto a = std::make_shared<Assoc2>();
  a->id = id;
  auto child = _token.withCancel();
  a->token = child.token;
  a->cancel = child.cancel;
  _assocs[id] = a;
  _tasks->spawn(openAssoc(shared_from_this(), a, *endpoint));
}

asio::awaitable<void> Session2::openStream(std::shared_ptr<Session2> self, std::shared_ptr<Stream2> st,
                                           draxo::Endpoint endpoint) {
  const std::string address = endpoint.DNSService ? _node.resolver
                                                  : runtime::joinHostPort(endpoint.Host, std::to_string(endpoint.Port));
  Error failed;
  std::shared_ptr<runtime::Conn> conn;
  if (address.empty()) {
    failed = Error::make(ErrorKind::unreachable, "no resolver for the DNS service");
  } else {
    auto dialed = co_await _tcpDialer.dial(st->token, address);
    if (dialed) {
      conn = *dialed;
    } else {
      failed = dialed.error();
    }
  }
  if (_ended || !_streams.contains(st->id) || _streams.at(st->id) != st) {
    if (conn) conn->close();
    co_return;
  }
  if (failed) {
    sendCtrl(ctrlType::cOpenErr, st->id, codeBytes(dialFailureCode(failed)));
    removeStream(st, true);
    co_return;
  }
  st->dest = conn;
  draxo::Endpoint bound;
  const auto local = conn->localAddress();
  bound.Host = local.host();
  bound.Port = local.port();
  auto binary = bound.MarshalBinary();
  if (!binary) {
    resetFlow(st->id, draxo::InternalError, true);
    co_return;
  }
  sendCtrl(ctrlType::cOpenOK, st->id, *binary);
  _tasks->spawn(deliverer(self, st));
  _tasks->spawn(destinationReader(self, st));
}

asio::awaitable<void> Session2::destinationReader(std::shared_ptr<Session2> self, std::shared_ptr<Stream2> st) {
  std::vector<std::byte> buffer(_chosen.MaxChunk);
  auto conn = st->dest;
  while (!_ended && !st->token.isDone()) {
    const std::uint64_t room = writeRoom(*st);
    if (room == 0) {
      st->roomWait = true;
      const Error stopped = co_await st->room.wait(st->token);
      st->roomWait = false;
      if (stopped) break;
      continue;
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(room, buffer.size()));
    auto got = co_await conn->read(std::span(buffer).first(want));
    if (_ended || st->token.isDone()) break;
    if (got.bytes > 0) {
      pushPending(*st, crypto::ByteView(reinterpret_cast<const std::uint8_t*>(buffer.data()), got.bytes));
    }
    if (!got.ok()) {
      if (runtime::is(got.error, ErrorKind::endOfStream)) {
        st->srcEnded = true;
        kick();
      } else {
        resetFlow(st->id, draxo::Unreachable, true);
      }
      break;
    }
  }
  (void)self;
}

asio::awaitable<void> Session2::openAssoc(std::shared_ptr<Session2> self, std::shared_ptr<Assoc2> a,
                                          draxo::Endpoint endpoint) {
  draxo::Endpoint bound;
  if (endpoint.ICMPEcho) {
    std::error_code ec;
    const auto literal = asio::ip::make_address(endpoint.Host, ec);
    a->icmp = true;
    a->ipv6 = !ec && literal.is_v6() && !literal.to_v6().is_v4_mapped();
    bound.Host = a->ipv6 ? "::1" : "127.0.0.1";
    bound.Port = 1;
  } else {
    const std::string address = endpoint.DNSService
                                    ? _node.resolver
                                    : runtime::joinHostPort(endpoint.Host, std::to_string(endpoint.Port));
    Error failed;
    if (address.empty()) {
      failed = Error::make(ErrorKind::unreachable, "no resolver for the DNS service");
    } else {
      auto dialed = co_await _udpDialer.dial(a->token, address);
      if (dialed) {
        a->dest = *dialed;
      } else {
        failed = dialed.error();
      }
    }
    if (_ended || !_assocs.contains(a->id) || _assocs.at(a->id) != a) {
      if (a->dest) a->dest->close();
      co_return;
    }
    if (failed) {
      sendCtrl(ctrlType::cOpenErr, a->id, codeBytes(dialFailureCode(failed)));
      _assocs.erase(a->id);
      a->cancel();
      co_return;
    }
    const auto local = a->dest->localAddress();
    bound.Host = local.host();
    bound.Port = local.port();
  }
  auto binary = bound.MarshalBinary();
  if (!binary) {
    resetFlow(a->id, draxo::InternalError, true);
    co_return;
  }
  a->open = true;
  sendCtrl(ctrlType::cOpenOK, a->id, *binary);
  if (a->dest) _tasks->spawn(datagramReader(self, a));
}

asio::awaitable<void> Session2::datagramReader(std::shared_ptr<Session2> self, std::shared_ptr<Assoc2> a) {
  auto dest = a->dest;
  while (!_ended && !a->token.isDone()) {
    auto got = co_await dest->readDatagram();
    if (_ended || a->token.isDone()) break;
    if (!got) {
      // A destination that answers "port unreachable" is no reason to end the flow.
      if (runtime::is(got.error(), ErrorKind::refused)) continue;
      resetFlow(a->id, draxo::Unreachable, true);
      break;
    }
    if (got->size() > _chosen.MaxDatagram) continue;
    sendDatagram(*a, crypto::ByteView(reinterpret_cast<const std::uint8_t*>(got->data()), got->size()));
  }
  (void)self;
}

void Session2::sendDatagram(Assoc2& a, crypto::ByteView payload) {
  auto carrier = pickCarrier(_nextPlace);
  if (!carrier) return;
  _nextPlace = carrier->id;
  OutFrame2 entry;
  draxo2::append3(entry.frame, frameType::fDgram, a.id, a.sendSeq++, _chosen.Generation, payload);
  if (_node.draxo2DuplicateDatagrams) {
    // The copy goes on the next carrier, or on the same one when it is alone.
    OutFrame2 copy = entry;
    enqueue(pickCarrier(carrier->id), std::move(copy));
  }
  enqueue(carrier, std::move(entry));
}

void Session2::onDatagram(crypto::ByteView body) {
  auto found = _assocs.find(draxo2::u32(body, 0));
  if (found == _assocs.end() || !found->second->open) return;
  auto a = found->second;
  const std::uint32_t seq = draxo2::u32(body, 4);
  if (a->seen.contains(seq)) return;
  a->seen.insert(seq);
  if (a->seen.size() > kSeenDatagrams) a->seen.erase(a->seen.begin());
  const crypto::ByteView payload = body.subspan(draxo2::dgramFields);
  if (a->icmp) {
    if (auto reply = echoReply(payload, a->ipv6)) sendDatagram(*a, *reply);
    return;
  }
  // UDP: one write per datagram; a failed one is a lost datagram, as is one beyond what
  // may be on its way.
  if (a->writing >= kWritesInFlight) return;
  ++a->writing;
  crypto::Bytes copy(payload.begin(), payload.end());
  _tasks->spawn(writeDatagram(a, a->dest, std::move(copy)));
}

void Session2::resetFlow(std::uint32_t id, draxo::Code code, bool tell) {
  if (id == 0) return;
  if (auto found = _streams.find(id); found != _streams.end()) {
    auto st = found->second;
    if (tell) sendCtrl(ctrlType::cReset, id, codeBytes(code));
    removeStream(st, true);
    return;
  }
  if (auto found = _assocs.find(id); found != _assocs.end()) {
    auto a = found->second;
    _assocs.erase(found);
    a->cancel();
    if (a->dest) a->dest->close();
    if (tell) sendCtrl(ctrlType::cReset, id, codeBytes(code));
  }
}

Error Session2::onFinal(std::uint32_t id, std::uint64_t n) {
  if (auto found = _streams.find(id); found != _streams.end() && id != 0) {
    auto& st = *found->second;
    if (n < st.rcvd || n > st.edge || (st.peerFinal && *st.peerFinal != n)) {
      return draxo2::protocolErrorWith("final count does not fit the stream");
    }
    st.peerFinal = n;
    return {};
  }
  auto gone = _endedStreams.find(id);
  if (gone == _endedStreams.end() || !gone->second.settling) return {};
  Ended2& e = gone->second;
  if (n < e.rcvd || n > e.edge) return draxo2::protocolErrorWith("final count does not fit the ended stream");
  if (n > e.rcvd) {
    // Settled bytes move the session edge with no stream traffic to carry it: the control
    // stream's next acknowledgement does.
    _sRcvd += n - e.rcvd;
    _sReleased += n - e.rcvd;
    _sessAck = true;
    kick();
  }
  e.settling = false;
  _lateSeen -= e.seen.size();
  e.seen.clear();
  return {};
}

}  // namespace korvel::testing::draxo_node
