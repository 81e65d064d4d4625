#pragma once

// FakeDraxoChannel: the runner's "app.korvelvpn/draxo" in tests. Its model is the runner's
// owned-operation registry: a "connect" is checked, reserves an operation under its
// operation_id (or one the runner makes) and starts; a "disconnect" reaches only the
// operation whose id it names (an id the runner made answers to no id), cancels it and
// drains it; one operation at a time ("OPERATION_BUSY" otherwise), an app-given id at most
// once per process; "status" answers "connecting" while an operation is reserved,
// cancelled or unconfirmed, and the tunnel core's state once one is published.
//
//   FakeDraxoChannel draxo(*runnerEnd, bridge);
//   // no scripting: "capabilities" the runner's constant map, "connect" true and then
//   // "status" "connected", "disconnect" {operation_id} true and then "disconnected"
//   draxo.script("connect", {Reply::hold()});          // a start that blocks in the core
//   ... the app connects, then stops with the same id ...
//   // the stop cancels the held start: it answers "CONNECT_CANCELLED", the stop true
//   draxo.startOutcome = {FakeDraxoChannel::StartEnd::failed, "DRAXO_START_TIMEOUT", "..."};
//   draxo.stopsConfirm = false;                        // "OWNED_CLEANUP_UNCONFIRMED"
//   draxo.coreState = 0;                               // the tunnel core lost the tunnel
//
// A held "connect" that the test completes or fails itself counts for the model as the
// start's end: true publishes the tunnel, an error ends the operation as a failed start.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testing/fakes/channels/fake_bridge_state.h"
#include "testing/fakes/channels/scripted_channel.h"

namespace korvel::testing::fakes {

class FakeDraxoChannel final : public ScriptedChannel {
 public:
  static constexpr const char* kChannel = "app.korvelvpn/draxo";
  // The interface index the runner reports for the Draxo adapter once a tunnel is up.
  static constexpr std::int64_t kTunnelInterface = 42;

  enum class StartEnd {
    published,    // the tunnel is up: true
    failed,       // the start failed and its resources were released: the code and message
    unconfirmed,  // the start failed and its clean-up could not confirm its resources
  };
  struct StartOutcome {
    StartEnd end = StartEnd::published;
    std::string code;     // for failed and unconfirmed
    std::string message;  // for failed and unconfirmed
  };

  // One operation as the registry holds it.
  struct Operation {
    std::string id;
    bool runnerMade = false;
    bool cancelled = false;
    bool published = false;
    bool drainedClean = true;
    bool startEnded = false;
    std::string features;
    bool forceDraxo1 = false;
    std::size_t connectCall = 0;  // index of its "connect" among the channel's calls
  };

  FakeDraxoChannel(toolkit::channels::BinaryMessenger& runnerEnd, FakeBridgeState& bridge);
  explicit FakeDraxoChannel(toolkit::channels::BinaryMessenger& runnerEnd);

  // 32 characters of 0-9 and a-f.
  static bool isOperationId(const std::string& text);

  FakeBridgeState& bridge() { return *_bridge; }
  // The registry's current operation, or nullptr.
  const Operation* current() const;
  bool reserved(const std::string& id) const { return _reservedIds.count(id) != 0; }
  bool drained(const std::string& id) const { return _drainedIds.count(id) != 0; }
  // 0 none, 2 published and clean, 1 otherwise (reserved, cancelled, unconfirmed).
  int phase() const;
  // The core is loaded by the first connect that passes its checks.
  bool coreLoaded() const { return _coreLoaded; }

  // How every start ends when its worker runs.
  StartOutcome startOutcome;
  // Whether a drain's clean-up confirms the operation's resources.
  bool stopsConfirm = true;
  // Whether the core accepts a renewal of the running profile.
  bool renewAccepted = true;
  // When set, the core library cannot be loaded: connects answer "MISSING_BINARY" with it.
  std::optional<std::string> coreMissing;
  // The tunnel core's state: 0 stopped, 1 connecting, 2 connected (set to 2 by a start).
  int coreState = 0;
  // Whether the best route to the internet leaves through the tunnel, and whether the
  // adapter has its IPv4 address and DNS, while a tunnel runs.
  bool routeCaptured = true;
  bool adapterReady = true;
  // What the core reports once loaded.
  std::vector<std::string> diagnosticLines;
  std::optional<std::string> qualityMetrics;
  // The core's blocked history text; "clearBlockedEvents" empties it once the core is loaded.
  std::string blockedEvents = "[]";
  std::string appRoutesStatus = "off";

 protected:
  Body arrive(const RecordedCall& call, const toolkit::channels::MethodResult& result) override;
  void heldCallAnswered(const RecordedCall& call, const toolkit::channels::MethodOutcome& answer) override;

 private:
  struct Op;
  Body connect(const RecordedCall& call, const toolkit::channels::MethodResult& result);
  Body disconnect(const RecordedCall& call, const toolkit::channels::MethodResult& result);
  Body renew(const RecordedCall& call, const toolkit::channels::MethodResult& result);
  std::string status() const;
  toolkit::channels::EncodableValue routeCheck() const;
  toolkit::channels::EncodableValue adapterState() const;
  bool answersTo(const Op& op, const std::string& requestedId) const;
  void runStart(const std::shared_ptr<Op>& op);
  void publish(Op& op);
  void endFailedStart(const std::shared_ptr<Op>& op);
  void drain(const std::shared_ptr<Op>& op, const toolkit::channels::MethodResult& result);
  void retire(const std::shared_ptr<Op>& op);
  bool running() const;

  FakeBridgeState _ownBridge;
  FakeBridgeState* _bridge;
  std::shared_ptr<Op> _current;
  std::set<std::string> _reservedIds;
  std::set<std::string> _drainedIds;
  std::uint64_t _madeIds = 0;
  bool _coreLoaded = false;
  std::int64_t _tunnelInterface = 0;
};

}  // namespace korvel::testing::fakes
