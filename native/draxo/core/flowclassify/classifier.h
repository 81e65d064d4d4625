#pragma once

// Classifier: places each new TCP flow of a tunnel that runs both protocol engines on one of
// them. Flows go to the default engine D2 unless what the classifier has learned of their
// destination (port and host name, or port and address when there is no valid name) says
// they are bulk transfers: flows to it that moved BulkBytes, several flows opened to it in a
// burst, or a configured bulk host. It is told of every flow's open, its bytes and its
// close, and keeps a bounded memory of destinations and flows; nothing expires on a timer.
//
//   auto classifier = New({.LearnedBurstWindow = 100ms, .BurstThreshold = -1});
//   Decision d = classifier->OnFlowOpen(address, 443, "cdn.example", clock.now());
//   classifier->OnFlowBytes(d.ID, sent, received, clock.now());
//   classifier->OnFlowClose(d.ID, clock.now());
//
// Times come from the caller's clock. One mutex serialises all three calls, and a time
// earlier than one already seen counts as that later time, so slightly out-of-order callers
// keep the decisions sane.

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lib/netstack/ip/ip_address.h"
#include "lib/time/clock.h"

namespace korvel::core::flowclassify {

enum class Engine : std::uint8_t {
  D2 = 0,  // the default engine
  D1 = 1,  // the engine for bulk flows
};

// Why a decision was made.
inline constexpr std::string_view kReasonFlowCap = "flow-cap";
inline constexpr std::string_view kReasonUnknownDestination = "unknown-destination";
inline constexpr std::string_view kReasonInteractiveHint = "interactive-hint";
inline constexpr std::string_view kReasonExplicitHost = "explicit-host";
inline constexpr std::string_view kReasonLearnedConcurrent = "learned-concurrent";
inline constexpr std::string_view kReasonColdBurst = "cold-burst";
inline constexpr std::string_view kReasonBurstPromotion = "burst-promotion";
inline constexpr std::string_view kReasonDefault = "default";

struct Decision {
  // Flows to the destination opened in one burst so far, this one included (1 when it
  // stands alone); 0 when the flow is not tracked.
  int Group = 0;
  // The classifier's id of the flow, never 0 for a tracked flow; 0 when not tracked.
  std::uint64_t ID = 0;
  flowclassify::Engine Engine = flowclassify::Engine::D2;
  std::string_view Reason;  // one of the kReason texts

  friend bool operator==(const Decision&, const Decision&) = default;
};

// A zero (or out-of-range) field takes the default New gives it.
struct Config {
  // Two opens to one destination at most this far apart belong to one group; 0 or less: no
  // grouping, and learned decisions need no near open. No default.
  time::Duration LearnedBurstWindow{0};
  int MaxDestinations = 0;   // destinations remembered; 2048 when 0 or less
  int MaxFlows = 0;          // flows tracked at once; 4096 when 0 or less
  std::uint64_t BulkBytes = 0;  // bytes after which a flow is bulk; 1 MiB when 0
  // How long a destination's bulk history stays valid after its last bulk bytes; 5 min.
  time::Duration HistoryTTL{0};
  time::Duration BurstWindow{0};   // window in which opens count toward a cold burst; 1 s
  time::Duration PromotionTTL{0};  // promotion period after a cold burst; 2 s
  // Opens within the window (and flows open) that make a cold burst: 8 when 0, at most 64;
  // negative turns burst detection off.
  int BurstThreshold = 0;
  int LearnedConcurrency = 0;  // open flows a learned or promoted decision needs; 2
  std::vector<std::string> BulkHosts;         // always D1
  std::vector<std::string> InteractiveHosts;  // always D2, before the bulk hosts
};

class Classifier {
 public:
  // The defaults applied and the host lists normalised (entries that are no host name
  // dropped).
  explicit Classifier(Config config);

  Classifier(const Classifier&) = delete;
  Classifier& operator=(const Classifier&) = delete;

  // `address` may be absent and `host` empty; with neither valid the flow is not tracked.
  Decision OnFlowOpen(std::optional<netstack::IpAddress> address, std::uint16_t port, std::string_view host,
                      time::MonoTime now);
  // Bytes sent and received since the last call. An id of 0 or of a flow no longer tracked
  // changes nothing.
  void OnFlowBytes(std::uint64_t id, std::uint64_t sent, std::uint64_t received, time::MonoTime now);
  void OnFlowClose(std::uint64_t id, time::MonoTime now);

  // The configuration with its defaults applied.
  const Config& config() const { return _config; }

 private:
  struct DestinationKey {
    std::uint16_t port = 0;
    std::string name;               // the normalised host name, or empty
    netstack::IpAddress address;    // when there is no name: the address, IPv4-mapped as IPv4

    friend bool operator==(const DestinationKey&, const DestinationKey&) = default;
  };
  struct DestinationKeyHash {
    std::size_t operator()(const DestinationKey& key) const;
  };

  struct Destination {
    DestinationKey key;
    bool opened = false;
    time::MonoTime lastOpen{};
    // Flows that became bulk and flows that ended short while the bulk history was valid;
    // the group pair counts only flows opened in a group.
    std::uint32_t bulk = 0;
    std::uint32_t shorts = 0;
    std::uint32_t groupBulk = 0;
    std::uint32_t groupShort = 0;
    std::uint64_t lastFlow = 0;
    int group = 0;
    std::uint64_t generation = 0;
    std::list<Destination*>::iterator place;
    int active = 0;  // open flows
    std::deque<time::MonoTime> opens;  // recent opens, at most BurstThreshold
    time::MonoTime bulkUntil{};
    time::MonoTime promotionUntil{};
  };

  struct Flow {
    bool grouped = false;
    // The destination's generation when the flow opened, or when it was counted as bulk.
    std::uint64_t generation = 0;
    // Shared: a forgotten destination lives on for the flows still open to it.
    std::shared_ptr<Destination> destination;
    std::uint64_t bytes = 0;  // capped at BulkBytes
    bool learned = false;     // counted as bulk
  };

  time::MonoTime fixTime(time::MonoTime now);
  std::shared_ptr<Destination> destinationFor(DestinationKey key);
  bool hasLearnedBulk(const Destination& destination) const;
  static void reset(Destination& destination);

  std::mutex _mutex;
  Config _config;
  std::unordered_map<DestinationKey, std::shared_ptr<Destination>, DestinationKeyHash> _destinations;
  std::unordered_map<std::uint64_t, Flow> _flows;
  std::list<Destination*> _recency;  // most recently opened first
  std::uint64_t _lastID = 0;
  time::MonoTime _clock{};  // the latest time seen
  std::unordered_set<std::string> _bulkHosts;
  std::unordered_set<std::string> _interactiveHosts;
};

std::unique_ptr<Classifier> New(Config config);

// A host name lower-cased, with one trailing dot dropped, when the rest is 1 to 253 bytes of
// dot-separated labels of a-z, 0-9 and inner hyphens (each 1 to 63); empty otherwise, also
// for a text longer than 254 bytes.
std::string hostname(std::string_view text);

}  // namespace korvel::core::flowclassify
