#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/select.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/session/session.h"

namespace korvel::core::draxo {
namespace {

// After this many frames in a row without data, one waiting data frame goes first.
constexpr int kDataTurnAfter = 8;
// Frames ready together are laid out into one carrier write of about this many bytes.
constexpr std::size_t kWriteBatchBytes = 256 * 1024;
// The batch is handed to the carrier in parts of at most this many bytes, each one that
// goes through counting as progress (see Options::WriteStallCeiling), unless the carrier
// counts what it has taken of a write (WriteProgress): it then gets the batch whole, in one
// write of the connection under it rather than one per part.
constexpr std::size_t kWritePieceBytes = 64 * 1024;
constexpr std::size_t kWholeBatch = std::numeric_limits<std::size_t>::max();

Frame counterFrame(Type type, std::uint64_t flowId, std::uint64_t value) {
  return Frame{type, 0, flowId, PayloadBuffer::copyOf(counterPayload(value))};
}

bool isDataItem(Type type) { return type == Type::Data || type == Type::Datagram || type == Type::FIN; }

void deliver(outbound& item, runtime::Error result) {
  if (item.done) item.done->trySend(std::move(result));
}

}  // namespace

// The coalesced frame to write next: the pending ping, the session grant, then one flow's
// grant, each at most once a batch. Grants count as sent only once written, so a lost
// write offers them again.
std::optional<outbound> Session::nextState(stateTaken& taken) {
  std::lock_guard lock(mu);
  if (pingPending) {
    pingPending = false;
    return outbound{counterFrame(Type::Ping, 0, pingToken), std::nullopt, nullptr};
  }
  if (!taken.sessionCredit && creditPending > creditSent) {
    taken.sessionCredit = true;
    return outbound{counterFrame(Type::ConnectionCredit, 0, creditPending), std::nullopt, nullptr};
  }
  auto next = taken.lastFlowCredit ? creditDue.upper_bound(*taken.lastFlowCredit) : creditDue.begin();
  while (next != creditDue.end()) {
    const std::uint64_t id = *next;
    auto found = flows.find(id);
    if (found == flows.end() || found->second->terminal ||
        found->second->creditPending <= found->second->creditSent) {
      next = creditDue.erase(next);
      continue;
    }
    taken.lastFlowCredit = id;
    return outbound{counterFrame(Type::FlowCredit, id, found->second->creditPending), std::nullopt, nullptr};
  }
  return std::nullopt;
}

// Frames of flows that ended before the writer reached them are not written.
bool Session::dropLocked(const outbound& item) {
  const Type type = item.frame.Type;
  auto found = flows.find(item.frame.FlowID);
  const Flow* registered = found == flows.end() ? nullptr : found->second.get();
  if (isDataItem(type) || type == Type::FlowCredit) return registered == nullptr || registered->terminal;
  if (!item.owner) return false;
  if (type == Type::OpenOK) return registered != item.owner.get() || item.owner->terminal;
  if (type == Type::OpenErr || type == Type::Reset) return registered != item.owner.get() || item.owner->closeSent;
  return false;
}

void Session::wroteLocked(const Frame& frame, std::shared_ptr<Flow>& finWrittenFor) {
  writeStarted = time::MonoTime{};
  writeProgressAt = time::MonoTime{};
  wireSent += HeaderSize + frame.Payload.size();
  auto found = frame.FlowID == 0 ? flows.end() : flows.find(frame.FlowID);
  switch (frame.Type) {
    case Type::ConnectionCredit:
      creditSent = counterFromPayload(frame.Payload.view());
      break;
    case Type::FlowCredit:
      if (found != flows.end()) {
        Flow& flow = *found->second;
        flow.creditSent = counterFromPayload(frame.Payload.view());
        if (flow.creditSent >= flow.creditPending) creditDue.erase(frame.FlowID);
      }
      break;
    case Type::Ping:
      if (counterFromPayload(frame.Payload.view()) == pingToken) {
        pingAt = rt.now();
        pingWaitFrom = pingAt;
      }
      break;
    case Type::FIN:
      if (found != flows.end()) {
        found->second->finWritten = true;
        finWrittenFor = found->second;
      }
      break;
    default:
      break;
  }
}

asio::awaitable<void> Session::writer(std::shared_ptr<Session> s) {
  int burst = 0;
  bool stateTurn = true;
  stateTaken taken;
  // Picks the next frame without waiting: after a run of frames without data one waiting
  // data frame goes first, otherwise state and control frames in turn, then data.
  auto takeReady = [&]() -> std::optional<outbound> {
    std::optional<outbound> item;
    if (burst >= kDataTurnAfter) {
      item = s->data.tryRecv();
      if (item) {
        burst = 0;
        return item;
      }
    }
    if (stateTurn) item = s->nextState(taken);
    if (!item) item = s->controls.tryRecv();
    if (!item) item = s->nextState(taken);
    if (item) {
      ++burst;
      stateTurn = !stateTurn;
      return item;
    }
    item = s->data.tryRecv();
    if (item) burst = 0;
    return item;
  };

  std::vector<outbound> batch;
  // A carrier that takes its writes in parts gets the batch's frames where they lie: the
  // headers laid out here, each payload from its own buffer. Any other carrier gets the
  // frames joined in one buffer.
  std::vector<std::array<std::uint8_t, HeaderSize>> headers;
  std::vector<std::span<const std::byte>> parts;
  Bytes wire;
  wire.reserve(kWriteBatchBytes + HeaderSize + HardMaxPayload);
  while (!s->ctx.isDone()) {
    taken = stateTaken{};
    std::optional<outbound> item = takeReady();
    if (!item) {
      runtime::Select select;
      auto& ended = select.done(s->ctx);
      select.wake(s->stateWake);
      auto& dataFrame = select.recv(s->data);
      auto& controlFrame = select.recv(s->controls);
      co_await select.wait();
      if (ended.fired()) break;
      if (dataFrame.fired() && dataFrame.value) {
        item = std::move(dataFrame.value);
        burst = 0;
      } else if (controlFrame.fired() && controlFrame.value) {
        item = std::move(controlFrame.value);
        ++burst;
      } else {
        continue;
      }
    }

    // Work queued on this thread right now (other flows' steps) often brings frames too: it
    // runs first, once, so that they join this write.
    if (runtime::Runtime::moreWorkQueued()) {
      co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    }
    // Everything ready goes out in one carrier write, up to the batch size, so that the
    // carrier is handed work in large parts rather than a frame at a time.
    batch.clear();
    headers.clear();
    wire.clear();
    GatherWriter* gather = s->carrier->as<GatherWriter>();
    const WriteProgress* progress = gather ? s->carrier->as<WriteProgress>() : nullptr;
    const std::uint64_t takenBefore = progress ? progress->bytesTaken() : 0;
    std::size_t batchBytes = 0;
    runtime::Error invalid;
    // Writers waiting for room in the data queue are woken once a batch, at its first data
    // frame: while the queue stays full the writer comes back for another batch.
    bool roomSignalled = false;
    do {
      bool drop = false;
      {
        std::lock_guard lock(s->mu);
        if (!roomSignalled && s->dataWaiters > 0 && isDataItem(item->frame.Type)) {
          s->signalSharedLocked();
          roomSignalled = true;
        }
        drop = s->dropLocked(*item);
        if (drop) {
          s->unreserveLocked(item->frame);
        } else if (batch.empty()) {
          s->writeStarted = s->rt.now();
          s->writeProgressAt = s->writeStarted;
          s->writeTakenSeen = takenBefore;
        }
      }
      if (drop) {
        deliver(*item, runtime::closedError());
        continue;
      }
      runtime::Error laid;
      if (gather) {
        laid = EncodeFrameHeader(item->frame, headers.emplace_back());
        if (laid) headers.pop_back();
      } else {
        laid = AppendFrame(wire, item->frame);
      }
      if (laid) {
        invalid = laid;
        deliver(*item, laid);
        break;
      }
      batchBytes += HeaderSize + item->frame.Payload.size();
      batch.push_back(std::move(*item));
    } while (batchBytes < kWriteBatchBytes && (item = takeReady()));

    runtime::Error failed;
    if (gather) {
      parts.clear();
      for (std::size_t i = 0; i < batch.size(); ++i) {
        parts.push_back(std::as_bytes(std::span(headers[i])));
        const crypto::ByteView payload = batch[i].frame.Payload.view();
        if (!payload.empty()) parts.push_back(std::as_bytes(payload));
      }
      failed = co_await s->writeGathered(*gather, parts, progress ? kWholeBatch : kWritePieceBytes);
    } else {
      failed = co_await s->writePieces(wire);
    }
    if (failed) {
      for (outbound& written : batch) deliver(written, failed);
      s->fail(failed);
      break;
    }
    for (outbound& written : batch) {
      std::shared_ptr<Flow> finished;
      {
        std::lock_guard lock(s->mu);
        s->wroteLocked(written.frame, finished);
      }
      // The payload goes back to its pool now, before the completion wakes anyone.
      written.frame.Payload.release();
      deliver(written, {});
      if (finished) finished->finish();
    }
    // A frame that cannot be laid out ends the session once those before it are written.
    if (invalid) {
      s->fail(invalid);
      break;
    }
  }
  s->releaseQueuedData();
}

// Writes the batch a part at a time, noting the progress of each part.
asio::awaitable<runtime::Error> Session::writePieces(crypto::ByteView wire) {
  while (!wire.empty()) {
    const crypto::ByteView part = wire.first(std::min(wire.size(), kWritePieceBytes));
    if (auto failed = co_await writeAll(*carrier, part)) co_return failed;
    wire = wire.subspan(part.size());
    std::lock_guard lock(mu);
    writeProgressAt = rt.now();
  }
  co_return runtime::Error();
}

// Hands the frames over in steps of `stepBytes` (the 64 KiB of writePieces, or the whole
// batch), a part cut where a step ends, noting the progress of each step.
asio::awaitable<runtime::Error> Session::writeGathered(GatherWriter& gather,
                                                       std::span<const std::span<const std::byte>> frames,
                                                       std::size_t stepBytes) {
  std::vector<std::span<const std::byte>> step;
  std::size_t cut = 0;  // bytes of frames.front() already handed over
  while (!frames.empty()) {
    step.clear();
    std::size_t bytes = 0;
    while (!frames.empty() && bytes < stepBytes) {
      const std::span<const std::byte> rest = frames.front().subspan(cut);
      const std::size_t take = std::min(rest.size(), stepBytes - bytes);
      step.push_back(rest.first(take));
      bytes += take;
      if (take == rest.size()) {
        frames = frames.subspan(1);
        cut = 0;
      } else {
        cut += take;
      }
    }
    const runtime::IoResult written = co_await gather.writeGather(step);
    if (written.error) co_return written.error;
    if (written.bytes != bytes) co_return runtime::Error::make(runtime::ErrorKind::shortWrite);
    std::lock_guard lock(mu);
    writeProgressAt = rt.now();
  }
  co_return runtime::Error();
}

// The writer has ended: what still waits in the data queue is never written.
void Session::releaseQueuedData() {
  // Control frames still queued are abandoned; dropping them lets go of the flows they
  // belong to.
  controls.close();
  overflow.close();
  while (controls.tryRecv() || overflow.tryRecv()) {
  }
  data.close();
  while (std::optional<outbound> item = data.tryRecv()) {
    {
      std::lock_guard lock(mu);
      unreserveLocked(item->frame);
    }
    item->frame.Payload.release();
    deliver(*item, runtime::closedError());
  }
}

}  // namespace korvel::core::draxo
