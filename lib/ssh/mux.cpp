#include "lib/ssh/mux.h"

#include "lib/runtime/conn_errors.h"
#include "lib/ssh/connection_messages.h"
#include "lib/ssh/exit_status.h"
#include "lib/ssh/message_numbers.h"
#include "lib/ssh/mux_core.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/wire.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace korvel::ssh {

namespace detail {

namespace cm = connection_message;
using runtime::Error;

// A channel whose reader took nothing for this long has its window fall back to the start.
constexpr time::Duration kIdleShrink = std::chrono::seconds(1);
// The round trip is measured again (one probe) when the last measure is older than this.
constexpr time::Duration kRoundTripRefresh = std::chrono::seconds(10);

void MuxCore::queueLocked(Bytes message, ControlOrigin origin) {
  if (ended) return;
  if (control.size() >= kControlQueueLimit) {
    controlQueueFullLocked();
    return;
  }
  control.push_back(QueuedControl{std::move(message), origin});
  if (origin == ControlOrigin::answer) ++controlAnswers;
  transport->wakeWriter();
}

void MuxCore::controlQueueFullLocked() {
  const std::string waiting = std::to_string(control.size()) + " control messages wait for the peer, " +
                              std::to_string(controlAnswers) + " of them answers to its requests";
  // Most of the queue answers the peer: it keeps asking while it reads none of the answers.
  if (2 * controlAnswers > control.size()) {
    endOnProtocolLocked(sshError(SshErrorKind::protocolError,
                                 "ssh: flood of requests: the peer keeps asking while it does not read the answers (" +
                                     waiting + ")"));
    return;
  }
  // Most of it is our own: the peer has not misbehaved in what it sent, it only stopped reading.
  endOnProtocolLocked(sshError(SshErrorKind::protocolError,
                               "ssh: our control queue towards the peer is full: the peer does not read what this "
                               "side sends (" +
                                   waiting + ")"));
}

void MuxCore::scheduleLocked(const std::shared_ptr<ChannelState>& channel) {
  if (channel->scheduled || ended || !channel->hasUncommitted()) return;
  if (channel->sendWindow.remaining() == 0 && !settings.ignorePeerWindow) return;
  channel->scheduled = true;
  turns.push_back(channel);
  transport->wakeWriter();
}

void MuxCore::closeChannelLocked(const std::shared_ptr<ChannelState>& channel) {
  if (!channel->closeSent && channel->phase == ChannelState::Phase::open) {
    channel->closeSent = true;
    queueLocked(cm::close(channel->remoteId));
  }
  if (channel->closeSent && channel->closeReceived) channels.erase(channel->localId);
}

void MuxCore::releaseLocked(ChannelState& channel, std::size_t bytes) {
  channel.receiveWindow.release(static_cast<std::uint32_t>(bytes));
  if (channel.closeSent || channel.closeReceived || channel.eofReceived) return;
  if (bytes > 0) {
    channel.consumed += bytes;
    tuneWindowLocked(channel, runtime.now());
  }
  if (auto grant = channel.receiveWindow.takeGrant()) {
    queueLocked(cm::windowAdjust(channel.remoteId, *grant));
    // A grant means the reader took half a window: worth knowing the round trip for.
    const time::MonoTime now = runtime.now();
    if (!probeSentAt && settings.limits.maxWindow > settings.limits.window &&
        (roundTrip == time::Duration::zero() || now - roundTripAt > kRoundTripRefresh)) {
      probeSentAt = now;
      queueLocked(cm::globalRequest(cm::kRoundTripProbe, true));
    }
  }
}

// As TCP's receive-buffer auto-tuning does: whenever twice what the reader took over the
// last round trip is more than the window, the window grows to it (up to the largest), so
// that the peer is held back by the path rather than by our grants. A reader that took
// nothing for a while is taken to have stopped: its window falls back to the start, and
// what it takes afterwards is measured anew.
void MuxCore::tuneWindowLocked(ChannelState& channel, time::MonoTime now) {
  const ChannelLimits& limits = settings.limits;
  if (channel.lastReadAt != time::MonoTime{} && now - channel.lastReadAt >= kIdleShrink) {
    channel.receiveWindow.resize(limits.window);
    channel.meter.restart();
  }
  channel.lastReadAt = now;
  if (limits.maxWindow <= limits.window || roundTrip == time::Duration::zero()) return;
  const auto wanted = channel.meter.measure(channel.consumed, now, roundTrip);
  if (!wanted || *wanted <= channel.receiveWindow.size()) return;
  const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(*wanted, limits.maxWindow));
  channel.receiveWindow.resize(size);
  channel.received.raiseLimit(size);
}

void MuxCore::probeAnsweredLocked() {
  if (!probeSentAt) return;
  const time::MonoTime now = runtime.now();
  const time::Duration sample = now - *probeSentAt;
  probeSentAt.reset();
  roundTrip = roundTrip == time::Duration::zero() ? sample : (roundTrip * 7 + sample) / 8;
  roundTripAt = now;
}

std::uint32_t MuxCore::allocateIdLocked() {
  while (channels.count(nextId) != 0) ++nextId;
  return nextId++;
}

bool MuxCore::endLocked(Error cause) {
  if (ended) return false;
  ended = cause ? cause : runtime::closedError();
  control.clear();
  controlAnswers = 0;
  turns.clear();
  for (auto& [id, channel] : channels) {
    channel->scheduled = false;
    channel->requests.close();
    channel->wakeAll();
  }
  channels.clear();
  endWaits.wakeAll();
  return true;
}

void MuxCore::endOnProtocolLocked(Error cause) {
  if (endLocked(cause)) transport->failOnProtocol(ended);
}

void MuxCore::end(Error cause) {
  {
    std::lock_guard lock(mutex);
    endLocked(std::move(cause));
  }
  // Every time, not only the first: an earlier end may have left the transport's writer
  // waiting on a peer that does not read, and the owner's close must not wait for it.
  transport->close();
}

void MuxCore::endWithTransport(Error cause) {
  std::lock_guard lock(mutex);
  endLocked(std::move(cause));
}

void MuxCore::endOnProtocol(Error cause) {
  std::lock_guard lock(mutex);
  endOnProtocolLocked(std::move(cause));
}

std::size_t MuxCore::chunkLimit(const ChannelState& channel) const {
  const std::size_t room = cm::dataRoom(transport->maxPayloadSize());
  return std::min<std::size_t>(room, channel.remoteMaxPacket == 0 ? room : channel.remoteMaxPacket);
}

namespace {

Error malformed(std::string_view what) {
  return sshError(SshErrorKind::malformedMessage, "ssh: malformed " + std::string(what));
}

Error unknownChannel(std::uint32_t id) {
  return sshError(SshErrorKind::protocolError, "ssh: message for unknown channel " + std::to_string(id));
}

// What the reader does with one packet: runs under the mutex except for the server's
// hooks, which are called outside it afterwards.
class Dispatch {
 public:
  explicit Dispatch(const std::shared_ptr<MuxCore>& core) : _core(core) {}

  // `packet` is the transport's view of the payload, valid during the call.
  Error handle(const InboundPacket& packet) {
    WireReader r(packet.payload);
    const std::uint8_t number = r.byte();
    switch (number) {
      case msg::kGlobalRequest: return globalRequest(r);
      case msg::kRequestSuccess:
      case msg::kRequestFailure: {
        // The only global request we send is the round-trip probe.
        Lock lock(_core->mutex);
        _core->probeAnsweredLocked();
        return {};
      }
      case msg::kChannelOpen: return channelOpen(r);
      case msg::kChannelOpenConfirmation: return openConfirmation(r);
      case msg::kChannelOpenFailure: return openFailure(r);
      case msg::kChannelWindowAdjust: return windowAdjust(r);
      case msg::kChannelData: return data(r, false);
      case msg::kChannelExtendedData: return data(r, true);
      case msg::kChannelEof: return eof(r);
      case msg::kChannelClose: return close(r);
      case msg::kChannelRequest: return request(r);
      case msg::kChannelSuccess:
      case msg::kChannelFailure: return answer(r, number == msg::kChannelSuccess);
      default:
        // Late authentication messages carry nothing for us (RFC 4252 section 5.1); any
        // other number we do not know is answered as RFC 4253 section 11.4 asks.
        if (number < msg::kGlobalRequest) return {};
        return _core->transport->replyUnimplemented(packet.sequence);
    }
  }

 private:
  using Lock = std::lock_guard<std::mutex>;

  std::shared_ptr<ChannelState> findLocked(std::uint32_t id) const {
    auto it = _core->channels.find(id);
    return it == _core->channels.end() ? nullptr : it->second;
  }

  Error globalRequest(WireReader& r) {
    const std::string name = r.text();
    const bool wantReply = r.boolean();
    if (r.failed()) return malformed("global request");
    if (wantReply) {
      Lock lock(_core->mutex);
      _core->queueLocked(cm::globalRequestFailure(), ControlOrigin::answer);
    }
    return {};
  }

  Error channelOpen(WireReader& r) {
    const std::string type = r.text();
    const std::uint32_t sender = r.uint32();
    const std::uint32_t window = r.uint32();
    const std::uint32_t maxPacket = r.uint32();
    if (r.failed()) return malformed("channel open");
    std::uint64_t index = 0;
    {
      Lock lock(_core->mutex);
      if (type == cm::kSessionChannel) index = ++_core->sessionOpens;
    }
    const auto& settings = _core->settings;
    const bool accept = type == cm::kSessionChannel && settings.acceptSession && settings.acceptSession(index);
    std::shared_ptr<Channel> handle;
    {
      Lock lock(_core->mutex);
      if (!accept) {
        const std::uint32_t reason = type == cm::kSessionChannel ? open_failure::kAdministrativelyProhibited
                                                                 : open_failure::kUnknownChannelType;
        _core->queueLocked(cm::openFailure(sender, reason, "channel refused"), ControlOrigin::answer);
        return {};
      }
      if (_core->channels.size() >= settings.maxChannels) {
        _core->queueLocked(cm::openFailure(sender, open_failure::kResourceShortage,
                                           "too many channels (at most " + std::to_string(settings.maxChannels) + ")"),
                           ControlOrigin::answer);
        return {};
      }
      auto channel = std::make_shared<ChannelState>(_core->allocateIdLocked(), settings.limits);
      channel->requestTaker = !settings.answerChannelRequests;
      channel->remoteId = sender;
      channel->sendWindow.grant(window);
      channel->remoteMaxPacket = maxPacket;
      channel->phase = ChannelState::Phase::open;
      _core->channels.emplace(channel->localId, channel);
      _core->queueLocked(cm::openConfirmation(sender, channel->localId, settings.limits.window,
                                              settings.limits.maxPacket),
                         ControlOrigin::answer);
      handle = std::make_shared<Channel>(_core, channel);
    }
    handle->bindDeadlines();
    if (settings.onChannel) settings.onChannel(std::move(handle));
    return {};
  }

  Error openConfirmation(WireReader& r) {
    const std::uint32_t id = r.uint32();
    const std::uint32_t sender = r.uint32();
    const std::uint32_t window = r.uint32();
    const std::uint32_t maxPacket = r.uint32();
    if (r.failed()) return malformed("channel open confirmation");
    Lock lock(_core->mutex);
    auto channel = findLocked(id);
    if (!channel || channel->phase != ChannelState::Phase::opening) return unknownChannel(id);
    channel->remoteId = sender;
    channel->sendWindow.grant(window);
    channel->remoteMaxPacket = maxPacket;
    channel->phase = ChannelState::Phase::open;
    // An open given up while it waited: the channel goes as soon as it exists.
    if (channel->localClosed) _core->closeChannelLocked(channel);
    channel->events.wakeAll();
    return {};
  }

  Error openFailure(WireReader& r) {
    const std::uint32_t id = r.uint32();
    const std::uint32_t reason = r.uint32();
    std::string description = r.text();
    if (r.failed()) return malformed("channel open failure");
    Lock lock(_core->mutex);
    auto channel = findLocked(id);
    if (!channel || channel->phase != ChannelState::Phase::opening) return unknownChannel(id);
    channel->phase = ChannelState::Phase::refused;
    channel->openError = sshError(SshErrorKind::channelOpenFailed, "ssh: channel open refused", reason,
                                  std::move(description));
    _core->channels.erase(id);
    channel->requests.close();
    channel->wakeAll();
    return {};
  }

  // The open channel a message names; an error for a number we never gave out or gave
  // back, or a channel still opening.
  Error openChannelLocked(std::uint32_t id, std::shared_ptr<ChannelState>& out) {
    out = findLocked(id);
    if (!out || out->phase != ChannelState::Phase::open) return unknownChannel(id);
    return {};
  }

  Error windowAdjust(WireReader& r) {
    const std::uint32_t id = r.uint32();
    const std::uint32_t bytes = r.uint32();
    if (r.failed()) return malformed("window adjust");
    Lock lock(_core->mutex);
    std::shared_ptr<ChannelState> channel;
    if (auto err = openChannelLocked(id, channel)) return err;
    channel->sendWindow.grant(bytes);
    _core->scheduleLocked(channel);
    return {};
  }

  Error data(WireReader& r, bool extended) {
    const std::uint32_t id = r.uint32();
    std::uint32_t type = 0;
    if (extended) type = r.uint32();
    const ByteView bytes = r.string();
    if (auto err = r.finish(extended ? "extended data" : "channel data")) return err;
    Lock lock(_core->mutex);
    std::shared_ptr<ChannelState> channel;
    if (auto err = openChannelLocked(id, channel)) return err;
    if (channel->eofReceived || channel->closeReceived) {
      return sshError(SshErrorKind::protocolError, "ssh: channel data after EOF");
    }
    if (bytes.size() > channel->localMaxPacket) {
      return sshError(SshErrorKind::protocolError, "ssh: peer sent a " + std::to_string(bytes.size()) +
                                                       "-byte data packet on channel " + std::to_string(id) +
                                                       " (at most " + std::to_string(channel->localMaxPacket) + ")");
    }
    if (!channel->receiveWindow.spend(static_cast<std::uint32_t>(bytes.size()))) {
      return sshError(SshErrorKind::windowOverrun, "ssh: peer sent " + std::to_string(bytes.size()) +
                                                       " bytes on channel " + std::to_string(id) + " with " +
                                                       std::to_string(channel->receiveWindow.remaining()) +
                                                       " bytes of window");
    }
    (void)type;  // standard error and any other extended stream are read and thrown away
    if (extended || channel->localClosed) {
      _core->releaseLocked(*channel, bytes.size());
      return {};
    }
    if (bytes.empty()) return {};
    ByteView rest = bytes;
    if (channel->parked.size() > channel->parkedFilled && channel->received.empty()) {
      const std::size_t direct = std::min(rest.size(), channel->parked.size() - channel->parkedFilled);
      std::memcpy(channel->parked.data() + channel->parkedFilled, rest.data(), direct);
      channel->parkedFilled += direct;
      rest = rest.subspan(direct);
    }
    // The window bounds what is unread, so the buffer always has room for what it allows.
    if (!rest.empty()) (void)channel->received.append(rest);
    channel->readers.wakeAll();
    return {};
  }

  Error eof(WireReader& r) {
    const std::uint32_t id = r.uint32();
    if (r.failed()) return malformed("channel EOF");
    Lock lock(_core->mutex);
    std::shared_ptr<ChannelState> channel;
    if (auto err = openChannelLocked(id, channel)) return err;
    channel->eofReceived = true;
    channel->readers.wakeAll();
    return {};
  }

  Error close(WireReader& r) {
    const std::uint32_t id = r.uint32();
    if (r.failed()) return malformed("channel close");
    Lock lock(_core->mutex);
    std::shared_ptr<ChannelState> channel;
    if (auto err = openChannelLocked(id, channel)) return err;
    channel->closeReceived = true;
    channel->requests.close();
    _core->closeChannelLocked(channel);
    channel->wakeAll();
    return {};
  }

  Error request(WireReader& r) {
    const std::uint32_t id = r.uint32();
    ChannelRequest request;
    request.type = r.text();
    request.wantReply = r.boolean();
    const ByteView payload = r.rest();
    if (r.failed()) return malformed("channel request");
    request.payload.assign(payload.begin(), payload.end());
    Lock lock(_core->mutex);
    std::shared_ptr<ChannelState> channel;
    if (auto err = openChannelLocked(id, channel)) return err;
    if (request.type == kExitStatusRequest && !channel->exitStatus) {
      // The first status counts; later ones are passed on but change nothing.
      channel->exitStatus = parseExitStatus(request.payload);
      if (channel->exitStatus) channel->events.wakeAll();
    }
    const bool wantReply = request.wantReply;
    const bool ownerAnswers = wantReply && !_core->settings.answerChannelRequests;
    // Without a taker a request would only take up memory: it is answered and dropped.
    const bool queued =
        channel->requestTaker && channel->requests.trySend(std::move(request)) == runtime::SendStatus::sent;
    if (wantReply && !channel->closeSent) {
      if (ownerAnswers && queued) {
        ++channel->unanswered;
      } else {
        _core->queueLocked(cm::requestAnswer(channel->remoteId, false), ControlOrigin::answer);
      }
    }
    return {};
  }

  Error answer(WireReader& r, bool success) {
    const std::uint32_t id = r.uint32();
    if (r.failed()) return malformed("channel request answer");
    Lock lock(_core->mutex);
    std::shared_ptr<ChannelState> channel;
    if (auto err = openChannelLocked(id, channel)) return err;
    if (channel->answers.empty()) return sshError(SshErrorKind::protocolError, "ssh: answer to no channel request");
    channel->answers.front()->accepted = success;
    channel->answers.pop_front();
    channel->events.wakeAll();
    return {};
  }

  std::shared_ptr<MuxCore> _core;
};

}  // namespace

void MuxCore::fill(OutboundBatch& batch) {
  std::lock_guard lock(mutex);
  if (ended) return;
  while (!control.empty() && batch.room() > 0) {
    batch.add(control.front().message, {});
    if (control.front().origin == ControlOrigin::answer) --controlAnswers;
    control.pop_front();
  }
  while (!turns.empty() && batch.room() > 0) {
    auto channel = std::move(turns.front());
    turns.pop_front();
    channel->scheduled = false;
    if (!channel->hasUncommitted()) continue;
    std::size_t n = std::min(channel->pendingSize - channel->committed, chunkLimit(*channel));
    if (settings.ignorePeerWindow) {
      (void)channel->sendWindow.take(static_cast<std::uint32_t>(n));
    } else {
      n = channel->sendWindow.take(static_cast<std::uint32_t>(n));
    }
    if (n > 0) {
      const auto header = cm::dataHeader(channel->remoteId, channel->pendingStderr, n);
      // The packet's data straight from the caller's parts, where the last packet left off.
      ChannelState& state = *channel;
      packetParts.clear();
      std::size_t part = state.part;
      std::size_t taken = state.partTaken;
      for (std::size_t left = n; left > 0;) {
        const std::span<const std::byte> from = state.pending[part];
        const std::size_t size = std::min(left, from.size() - taken);
        if (size > 0) packetParts.push_back(ByteView(reinterpret_cast<const std::uint8_t*>(from.data()) + taken, size));
        left -= size;
        taken += size;
        if (taken == from.size()) {
          ++part;
          taken = 0;
        }
      }
      batch.addParts(header.view(), packetParts);
      if (batch.error()) return;
      state.part = part;
      state.partTaken = taken;
      state.committed += n;
      state.taken += n;
      // The writer of the channel waits for all of its data, not for each packet.
      if (state.committed == state.pendingSize) state.writers.wakeAll();
    }
    scheduleLocked(channel);
  }
}

asio::awaitable<void> MuxCore::readLoop(std::shared_ptr<MuxCore> self) {
  Dispatch dispatch(self);
  for (;;) {
    auto packet = co_await self->transport->readPacketView();
    if (!packet) {
      self->endWithTransport(packet.error());
      co_return;
    }
    if (packet->payload.empty()) continue;
    if (auto err = dispatch.handle(*packet)) {
      self->endOnProtocol(err);
      co_return;
    }
    {
      std::lock_guard lock(self->mutex);
      if (self->ended) co_return;
    }
  }
}

}  // namespace detail

std::shared_ptr<Mux> Mux::start(runtime::Runtime& runtime, std::shared_ptr<Transport> transport, MuxSettings settings) {
  auto core = std::make_shared<detail::MuxCore>(runtime, std::move(transport), std::move(settings));
  core->transport->setPacketSource(core);
  runtime.spawn(detail::MuxCore::readLoop(core));
  return std::shared_ptr<Mux>(new Mux(std::move(core)));
}

Mux::~Mux() { close(); }

asio::awaitable<runtime::Result<std::shared_ptr<Channel>>> Mux::openSession(runtime::CancelToken token) {
  auto core = _core;
  std::shared_ptr<detail::ChannelState> channel;
  {
    std::lock_guard lock(core->mutex);
    if (core->ended) co_return core->ended;
    if (token.isDone()) co_return token.err();
    channel = std::make_shared<detail::ChannelState>(core->allocateIdLocked(), core->settings.limits);
    core->channels.emplace(channel->localId, channel);
    core->queueLocked(connection_message::channelOpen(connection_message::kSessionChannel, channel->localId,
                                                      core->settings.limits.window, core->settings.limits.maxPacket));
  }
  std::weak_ptr<detail::ChannelState> weak = channel;
  std::weak_ptr<detail::MuxCore> weakCore = core;
  auto registration = token.onDone([weak, weakCore] {
    auto state = weak.lock();
    auto owner = weakCore.lock();
    if (!state || !owner) return;
    std::lock_guard lock(owner->mutex);
    state->events.wakeAll();
  });
  auto settled = [&] {
    return channel->phase != detail::ChannelState::Phase::opening || static_cast<bool>(core->ended) ||
           token.isDone();
  };
  std::shared_ptr<Channel> handle;
  runtime::Error failure;
  for (;;) {
    {
      std::lock_guard lock(core->mutex);
      if (channel->phase == detail::ChannelState::Phase::refused) {
        failure = channel->openError;
        break;
      }
      if (core->ended) {
        failure = core->ended;
        break;
      }
      if (channel->phase == detail::ChannelState::Phase::open) {
        handle = std::make_shared<Channel>(core, channel);
        break;
      }
      if (token.isDone()) {
        // Given up: the peer's confirmation, when it comes, is answered with CLOSE.
        channel->localClosed = true;
        channel->requests.close();
        failure = token.err();
        break;
      }
    }
    co_await channel->events.wait(core->mutex, settled);
  }
  registration.release();
  if (failure) co_return failure;
  handle->bindDeadlines();
  co_return handle;
}

void Mux::close(runtime::Error cause) { _core->end(std::move(cause)); }

runtime::Error Mux::error() const {
  std::lock_guard lock(_core->mutex);
  return _core->ended;
}

asio::awaitable<runtime::Error> Mux::done() const {
  auto core = _core;
  for (;;) {
    {
      std::lock_guard lock(core->mutex);
      if (core->ended) co_return core->ended;
    }
    co_await core->endWaits.wait(core->mutex, [&core] { return static_cast<bool>(core->ended); });
  }
}

const std::shared_ptr<Transport>& Mux::transport() const { return _core->transport; }

std::size_t Mux::channelCount() const {
  std::lock_guard lock(_core->mutex);
  return _core->channels.size();
}

}  // namespace korvel::ssh
