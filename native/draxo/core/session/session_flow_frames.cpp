#include <limits>
#include <utility>

#include "lib/runtime/conn_errors.h"
#include "native/draxo/core/wire/protocol_error.h"
#include "native/draxo/core/session/received_stream.h"
#include "native/draxo/core/session/session_reader.h"

namespace korvel::core::draxo {
namespace {

Frame closeFrame(std::uint64_t id) { return Frame{Type::Close, 0, id, PayloadBuffer()}; }

// An OpenOK names the address bound for the flow: an IPv4 or IPv6 endpoint.
constexpr std::uint8_t kFirstNonAddressKind = 3;

}  // namespace

runtime::Error Session::handleFlowLocked(Frame& frame, handled& after) {
  if (frame.Type == Type::OpenTCP || frame.Type == Type::OpenUDP) return protocolErrorWith("open from the node");
  auto found = flows.find(frame.FlowID);
  if (found == flows.end()) {
    // A late Close answers a flow already removed.
    if (frame.Type == Type::Close && frame.FlowID <= high) return {};
    return protocolErrorWith("frame of an unknown flow");
  }
  const std::shared_ptr<Flow> flow = found->second;
  Flow& f = *flow;
  const crypto::ByteView payload = frame.Payload.view();

  switch (frame.Type) {
    case Type::OpenOK: {
      if (f.terminal) return {};
      if (!f.opening || payload.empty() || payload[0] >= kFirstNonAddressKind) return protocolErrorWith("OpenOK");
      runtime::Result<Endpoint> bound = DecodeEndpoint(payload);
      if (!bound) return bound.error();
      f.bound = std::move(*bound);
      f.opening = false;
      f.changed.notify();
      return {};
    }
    case Type::OpenErr:
      if (!f.opening && !f.terminal) return protocolErrorWith("OpenErr of an open flow");
      // A refused open is over on both sides: the node keeps nothing of it, so nothing more
      // will come for it and it leaves the table now, its Close answering the refusal.
      f.opening = false;
      f.err = codeFromPayload(payload).err();
      f.terminal = true;
      f.cancel();
      f.changed.notify();
      if (!f.closeSent) {
        f.closeSent = true;
        after.controls.emplace_back(closeFrame(f.id), nullptr);
      }
      after.removals.push_back(flow);
      return {};
    case Type::Data:
    case Type::Datagram:
      return handleDataLocked(frame, flow, after);
    case Type::FIN:
      if (f.terminal) return {};
      if (!f.udp && !f.opening && !f.remoteFIN) {
        f.remoteFIN = true;
        f.changed.notify();
      } else {
        after.resets.push_back(flow);
      }
      return {};
    case Type::Reset: {
      const Code code = codeFromPayload(payload);
      f.err = code == Normal ? runtime::closedError() : code.err();
      discardLocked(f);
      f.terminal = true;
      f.cancel();
      const bool closeWasSent = f.closeSent;
      f.closeSent = true;
      f.peerTerminal = true;
      f.changed.notify();
      if (!closeWasSent) after.controls.emplace_back(closeFrame(f.id), nullptr);
      after.removals.push_back(flow);
      return {};
    }
    case Type::FlowCredit: {
      if (f.terminal) return {};
      const std::uint64_t grant = counterFromPayload(payload);
      if (grant < f.sendLimit || grant < f.sent || grant - f.sent > limits.MaxStreamWindow)
        return protocolErrorWith("flow credit");
      f.sendLimit = grant;
      f.changed.notify();
      return {};
    }
    case Type::Close:
      if (f.terminal || (f.localFIN && f.remoteFIN)) {
        f.peerTerminal = true;
        if (f.queue.empty() && f.readPending == 0 && (f.terminal || f.finWritten)) {
          const bool closeWasSent = f.closeSent;
          f.closeSent = true;
          f.terminal = true;
          f.cancel();
          f.changed.notify();
          if (!closeWasSent) after.controls.emplace_back(closeFrame(f.id), nullptr);
          after.removals.push_back(flow);
        }
      } else {
        after.resets.push_back(flow);
      }
      return {};
    default:
      return protocolErrorWith("session frame with a flow id");
  }
}

runtime::Error Session::handleDataLocked(Frame& frame, const std::shared_ptr<Flow>& flow, handled& after) {
  Flow& f = *flow;
  const std::uint64_t charge = HeaderSize + frame.Payload.size();
  if (charge > recvLimit - std::min(received, recvLimit) || charge > f.recvLimit - std::min(f.received, f.recvLimit))
    return protocolErrorWith("receive credit exceeded");
  received += charge;
  f.received += charge;
  if (f.terminal) {
    releaseLocked(f, charge);
    return {};
  }
  const bool isData = frame.Type == Type::Data;
  if (f.opening || f.remoteFIN || isData == f.udp || (isData && frame.Payload.size() > limits.MaxTCPData) ||
      (!isData && frame.Payload.size() > limits.MaxDatagram)) {
    releaseLocked(f, charge);
    after.resets.push_back(flow);
    return {};
  }
  if (f.udp) {
    while (!f.queue.empty() &&
           (f.queue.size() >= clientDatagramQueue || f.queuedBytes + frame.Payload.size() > datagramQueueBytes)) {
      chunk oldest = std::move(f.queue.front());
      f.queue.pop_front();
      f.queuedBytes -= oldest.data.size();
      releaseLocked(f, oldest.charge);
    }
  }
  f.queuedBytes += frame.Payload.size();
  if (f.udp) {
    f.queue.push_back(chunk{std::move(frame.Payload), charge, 0});
  } else if (const std::uint64_t unheld = queueStreamPayload(f.queue, std::move(frame.Payload), charge)) {
    releaseLocked(f, unheld);
  }
  f.lastActivity = rt.now();
  f.changed.notify();
  return {};
}

}  // namespace korvel::core::draxo
