#pragma once

// A scripted protocol 2 client for the node tests, made of the finished protocol 2
// packages: carriers are in-memory pipes to a Node2 in this process, each begun with
// clientHandshake; a reader per carrier gathers the node's frames into one inbox (taking
// note of the node's credit on the way); streams are sent and received chunk by chunk, and
// what the node sends is acknowledged on the carrier it came on. Every operation runs to
// its end on the runtime: on real time with a bound of kWait on every wait, on a virtual
// clock by advancing the clock until it is done.

#include "lib/crypto/bytes.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/wake_signal.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/draxo2/control/ctrl_msg.h"
#include "native/draxo/core/draxo2/handshake/hello.h"
#include "native/draxo/core/draxo2/handshake/settings.h"
#include "native/draxo/core/draxo2/wire/ack.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/wire/endpoint.h"
#include "testing/draxo_node/node/node_settings.h"
#include "testing/draxo_node/node2/node2.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvel::testing::draxo_node {

namespace draxo2 = core::draxo2;

inline constexpr std::chrono::seconds kWait{10};
inline constexpr const char* kSessionHex = "00112233445566778899aabbccddeeff";

// The hello of a session's carrier with this system's usual offer; `seq` 0 is the first.
draxo2::hello helloFor(std::uint32_t seq, std::vector<std::string> features = {"m4", "dgram-dup", "resume", "credit"});

struct Frame2 {
  std::size_t carrier = 0;  // index in the order the client dialled them
  draxo2::frameType type{};
  crypto::Bytes body;
};

// The u32 fields of a chunk or datagram body.
std::uint32_t field(const Frame2& f, int index);

class Node2Client {
 public:
  // With a node in this process, served with `settings`.
  Node2Client(runtime::Runtime& rt, NodeSettings settings);
  // For carriers to a node elsewhere (attach()); `rt` must have one thread.
  explicit Node2Client(runtime::Runtime& rt);
  ~Node2Client();

  // Runs `task` to its end: on real time blocking, on a virtual clock advancing it (at
  // most by `limit`; a task still not done then answers a time-out error).
  template <class T>
  T run(asio::awaitable<T> task, time::Duration limit = std::chrono::minutes(5));

  // A carrier to the node with nothing sent on it yet (no reader either).
  std::shared_ptr<runtime::Conn> rawCarrier();
  // A carrier to the node, begun with `h`: the node's settings, or the handshake's error.
  runtime::Result<draxo2::settings> dial(draxo2::hello h);
  // A carrier to a node elsewhere, begun with `h`.
  runtime::Result<draxo2::settings> attach(std::shared_ptr<runtime::Conn> conn, draxo2::hello h);
  // The first carrier and joining ones, then announce().
  runtime::Error establish(std::size_t carriers = 2);
  // The capabilities and session information sent and the node's authorisation read: the
  // session ready for flows.
  runtime::Error announce();
  std::size_t carriers() const { return _carriers.size(); }
  const draxo2::settings& sessionSettings() const { return _settings; }
  bool credit() const;

  runtime::Error send(std::size_t carrier, draxo2::frameType type, crypto::ByteView body);
  runtime::Error sendChunk(std::size_t carrier, std::uint32_t stream, std::uint32_t seq, crypto::ByteView data);
  // The next frame `want` takes within `wait` (frames passed over stay in the inbox); a
  // time-out error when none came, the end of the stream when every carrier ended.
  runtime::Result<Frame2> next(std::function<bool(const Frame2&)> want, time::Duration wait = kWait);
  // Waits for the end of one carrier's stream from the node.
  runtime::Error carrierEnd(std::size_t carrier, time::Duration wait = kWait);

  // Streams, with their sequences kept here. Sending spreads the chunks over `on`, each
  // carrier in turn, within the node's credit or window.
  runtime::Error sendStream(std::uint32_t stream, crypto::ByteView data, std::vector<std::size_t> on);
  runtime::Error sendFin(std::size_t carrier, std::uint32_t stream);
  // Receives `n` bytes of a stream (or to its end mark when `n` is 0), acknowledging each
  // chunk on the carrier it came on; answers the bytes in order.
  runtime::Result<crypto::Bytes> receiveStream(std::uint32_t stream, std::size_t n, time::Duration wait = kWait);
  // Control messages.
  runtime::Error sendCtrl(std::size_t carrier, draxo2::ctrlType t, std::uint32_t flow, crypto::ByteView payload);
  runtime::Result<draxo2::ctrlMsg> nextCtrl(time::Duration wait = kWait);
  // An open of `endpoint` on a new flow id; answers the node's answer (cOpenOK or cOpenErr).
  runtime::Result<draxo2::ctrlMsg> open(draxo2::ctrlType t, const core::draxo::Endpoint& endpoint,
                                        std::uint32_t* flow = nullptr);
  // The stream's receive state: the ordered data so far and whether its end mark came.
  struct StreamIn {
    std::uint32_t next = 0;
    std::map<std::uint32_t, crypto::Bytes> ahead;
    crypto::Bytes data;
    std::size_t taken = 0;  // data handed out already
    std::optional<std::uint32_t> fin;
    std::vector<std::uint32_t> order;  // chunk sequences in arrival order
    std::set<std::size_t> carriers;    // the carriers its chunks came on
  };
  StreamIn& in(std::uint32_t stream) { return _in[stream]; }
  // The acknowledgement this client sends for a stream, with generous credit.
  crypto::Bytes ackFor(std::uint32_t stream, bool& credit);

  runtime::Runtime& rt() { return _rt; }
  Node2& node() { return *_node; }

 private:
  // The reader of a carrier owns `ended` and the arrivals; the rest is touched only by
  // operations running on the runtime (inside run()), so nothing here needs a lock.
  struct Carrier {
    std::shared_ptr<runtime::Conn> conn;
    bool ended = false;
  };
  struct StreamOut {
    std::uint32_t next = 0;
    std::uint64_t sent = 0;
    std::uint64_t edge = 0;
    std::uint64_t window = 0;
    std::uint32_t acked = 0;
    std::size_t turn = 0;
  };

  asio::awaitable<void> reader(std::size_t index, std::shared_ptr<Carrier> carrier);
  asio::awaitable<runtime::Error> waitEnd(std::size_t carrier, time::Duration wait);
  void note(const Frame2& f);
  // Takes one chunk of a stream into its receive state and acknowledges it.
  runtime::Error take(const Frame2& f);
  asio::awaitable<runtime::Result<Frame2>> waitFrame(std::function<bool(const Frame2&)> want, time::Duration wait);
  std::uint64_t initialCredit(std::uint32_t stream) const;

  runtime::Runtime& _rt;
  NodeSettings _nodeSettings;
  std::unique_ptr<Node2> _node;
  std::vector<std::shared_ptr<Carrier>> _carriers;
  draxo2::settings _settings;
  std::deque<Frame2> _arrivals;  // read, not yet noted
  std::deque<Frame2> _inbox;
  runtime::WakeSignal _arrived;
  std::map<std::uint32_t, StreamOut> _out;
  std::map<std::uint32_t, StreamIn> _in;
  std::uint64_t _sessionEdge = 0;
  std::uint64_t _sessionSent = 0;
  std::uint64_t _received = 0;
  crypto::Bytes _ctrlBytes;  // control stream bytes not yet read as messages
  std::uint32_t _nextFlow = 1;
};

namespace detail {
template <class T>
asio::awaitable<void> storeResult(asio::awaitable<T> task, std::shared_ptr<std::optional<T>> out) {
  out->emplace(co_await std::move(task));
}
}  // namespace detail

template <class T>
T Node2Client::run(asio::awaitable<T> task, time::Duration limit) {
  if (!_rt.isVirtual()) return runtime::runBlocking(_rt, std::move(task));
  auto out = std::make_shared<std::optional<T>>();
  _rt.spawn(detail::storeResult(std::move(task), out));
  _rt.virtualClock()->advanceUntil([&] { return out->has_value(); }, limit);
  if (!out->has_value()) return T(runtime::Error::make(runtime::ErrorKind::deadlineExceeded, "the task did not end"));
  return std::move(**out);
}

}  // namespace korvel::testing::draxo_node
