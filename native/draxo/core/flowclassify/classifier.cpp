/*
 * Picks engine D1 or D2 for each flow when it opens and learns from traffic which destinations
 * carry bulk. OnFlowOpen finds or creates the destination, registers the flow under a new id and
 * applies its rules in order; OnFlowBytes and OnFlowClose take that id and update the
 * destination's counters, which later opens consult. Unknown ids are ignored. One mutex guards all
 * of this state, and the private helpers that touch it rely on the caller holding it. History
 * expires, and a generation number keeps flows from before a reset from being counted wrongly.
 */
#include "native/draxo/core/flowclassify/classifier.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <utility>

#include "lib/text/ascii_case.h"
#include "lib/text/dns_name.h"

namespace korvel::core::flowclassify {

namespace {

using namespace std::chrono_literals;

constexpr int kDefaultMaxDestinations = 2048;
constexpr int kDefaultMaxFlows = 4096;
constexpr std::uint64_t kDefaultBulkBytes = 1048576;
constexpr time::Duration kDefaultHistoryTTL = 5min;
constexpr time::Duration kDefaultBurstWindow = 1s;
constexpr time::Duration kDefaultPromotionTTL = 2s;
constexpr int kDefaultBurstThreshold = 8;
constexpr int kMaxBurstThreshold = 64;
constexpr int kDefaultLearnedConcurrency = 2;
// A pair of counters whose sum reaches this is halved before it grows.
constexpr std::uint64_t kCounterHalvingSum = 1024;
// Ports of protocols that are interactive whatever the host: SSH, DNS, DNS over TLS,
// IMAPS, XMPP.
constexpr std::array<std::uint16_t, 6> kInteractivePorts = {22, 53, 853, 993, 5222, 5223};

// Zero selects the default BurstThreshold, but a negative one is kept and turns the burst rule
// off. LearnedBurstWindow gets no default: at zero or below, flows are not grouped and history
// applies without a recent open.
Config withDefaults(Config config) {
  if (config.MaxDestinations <= 0) config.MaxDestinations = kDefaultMaxDestinations;
  if (config.MaxFlows <= 0) config.MaxFlows = kDefaultMaxFlows;
  if (config.BulkBytes == 0) config.BulkBytes = kDefaultBulkBytes;
  if (config.HistoryTTL <= time::Duration::zero()) config.HistoryTTL = kDefaultHistoryTTL;
  if (config.BurstWindow <= time::Duration::zero()) config.BurstWindow = kDefaultBurstWindow;
  if (config.PromotionTTL <= time::Duration::zero()) config.PromotionTTL = kDefaultPromotionTTL;
  if (config.BurstThreshold == 0) config.BurstThreshold = kDefaultBurstThreshold;
  if (config.BurstThreshold > kMaxBurstThreshold) config.BurstThreshold = kMaxBurstThreshold;
  if (config.LearnedConcurrency <= 0) config.LearnedConcurrency = kDefaultLearnedConcurrency;
  return config;
}

// Entries that are not valid names are dropped silently. The rest are stored in the normal form
// that OnFlowOpen looks up.
std::unordered_set<std::string> hostSet(const std::vector<std::string>& hosts) {
  std::unordered_set<std::string> set;
  for (const std::string& host : hosts) {
    std::string name = hostname(host);
    if (!name.empty()) set.insert(std::move(name));
  }
  return set;
}

// Adds one to `target`, which is `first` or `second` of a pair; a pair that has reached the
// halving sum is halved first (the first rounded up, the second down), so the history keeps
// its proportions and stays bounded.
void countWithHalving(std::uint32_t& first, std::uint32_t& second, std::uint32_t& target) {
  // With 701 and 323 the sum is 1024, so they become 351 and 161 before the increment. Callers
  // pass the bulk counter first, and rounding it up keeps a single bulk flow from being halved
  // away.
  if (std::uint64_t{first} + second >= kCounterHalvingSum) {
    first = first / 2 + first % 2;
    second = second / 2;
  }
  ++target;
}

std::uint64_t addCapped(std::uint64_t count, std::uint64_t add, std::uint64_t cap) {
  // Comparing with the remaining room avoids overflow in the sum. With a cap of 100 and a count of
  // 90, adding 9 gives 99 and adding 10 or more gives 100.
  if (count >= cap || add >= cap - count) return cap;
  return count + add;
}

bool isInteractivePort(std::uint16_t port) {
  return std::find(kInteractivePorts.begin(), kInteractivePorts.end(), port) != kInteractivePorts.end();
}

}  // namespace

std::string hostname(std::string_view text) {
  // The extra byte leaves room for a trailing dot, which is removed below so that both spellings
  // share one key.
  if (text.size() > text::kMaxDnsNameBytes + 1) return {};
  std::string name = text::asciiLower(text);
  if (name.ends_with('.')) name.pop_back();
  if (!text::isDnsName(name, text::DnsLetters::lowerOnly, 1)) return {};
  return name;
}

std::size_t Classifier::DestinationKeyHash::operator()(const DestinationKey& key) const {
  // OnFlowOpen fills the address only when there is no name, so hashing one of the two is enough.
  const std::size_t where = key.name.empty() ? key.address.hash() : std::hash<std::string>{}(key.name);
  return where * 31u + key.port;
}

// The host sets are built from _config, so it must stay declared before them in the class.
Classifier::Classifier(Config config)
    : _config(withDefaults(std::move(config))),
      _bulkHosts(hostSet(_config.BulkHosts)),
      _interactiveHosts(hostSet(_config.InteractiveHosts)) {}

std::unique_ptr<Classifier> New(Config config) { return std::make_unique<Classifier>(std::move(config)); }

// Time never runs backwards here: an older timestamp is replaced by the latest one seen, which
// keeps the differences computed from it from being negative.
time::MonoTime Classifier::fixTime(time::MonoTime now) {
  if (now < _clock) return _clock;
  _clock = now;
  return now;
}

void Classifier::reset(Destination& destination) {
  destination.bulk = 0;
  destination.shorts = 0;
  destination.groupBulk = 0;
  destination.groupShort = 0;
  // The new generation stops flows opened earlier from counting as short, and lets a flow that was
  // already learned be counted as bulk again.
  ++destination.generation;
}

bool Classifier::hasLearnedBulk(const Destination& d) const {
  // Once grouped flows have been counted, they alone decide. A tie still means bulk: 1 against 1
  // passes, 1 against 2 does not.
  if (std::uint64_t{d.groupBulk} + d.groupShort > 0) return d.groupBulk > 0 && d.groupShort <= d.groupBulk;
  return d.bulk > 0 && d.shorts <= d.bulk;
}

std::shared_ptr<Classifier::Destination> Classifier::destinationFor(DestinationKey key) {
  if (const auto found = _destinations.find(key); found != _destinations.end()) {
    _recency.splice(_recency.begin(), _recency, found->second->place);
    return found->second;
  }
  while (!_recency.empty() && _destinations.size() >= static_cast<std::size_t>(_config.MaxDestinations)) {
    // Forget the least recently opened; flows still open to it keep updating their copy.
    Destination* oldest = _recency.back();
    _recency.pop_back();
    _destinations.erase(oldest->key);
  }
  auto destination = std::make_shared<Destination>();
  destination->key = key;
  // The list holds raw pointers while the map shares ownership, so an entry must join and leave
  // both together.
  _recency.push_front(destination.get());
  destination->place = _recency.begin();
  _destinations.emplace(std::move(key), destination);
  return destination;
}

Decision Classifier::OnFlowOpen(std::optional<netstack::IpAddress> address, std::uint16_t port,
                                std::string_view host, time::MonoTime at) {
  std::lock_guard lock(_mutex);
  const time::MonoTime now = fixTime(at);

  // A flow over the cap returns before any destination is touched, so it leaves no trace in the
  // history.
  if (_flows.size() >= static_cast<std::size_t>(_config.MaxFlows)) return Decision{.Reason = kReasonFlowCap};

  DestinationKey key{.port = port, .name = hostname(host)};
  if (key.name.empty()) {
    if (!address) return Decision{.Reason = kReasonUnknownDestination};
    key.address = address->unmapped();
  }
  const std::string name = key.name;
  const std::shared_ptr<Destination> destination = destinationFor(std::move(key));
  Destination& d = *destination;

  // Expired history must go before the flow copies the generation below, or its own outcome would
  // not count.
  if (now >= d.bulkUntil && std::uint64_t{d.bulk} + d.shorts > 0) reset(d);

  // This has to be computed before lastOpen is overwritten.
  const bool near = d.opened && now - d.lastOpen <= _config.LearnedBurstWindow;
  d.opened = true;
  d.lastOpen = now;
  ++d.active;

  if (_config.BurstThreshold > 0) {
    while (!d.opens.empty() && now - d.opens.front() >= _config.BurstWindow) d.opens.pop_front();
    // The queue never holds more than BurstThreshold times. At a threshold of 8, a ninth open
    // within the window pushes out the first, and the size stays at 8.
    if (d.opens.size() >= static_cast<std::size_t>(_config.BurstThreshold)) d.opens.pop_front();
    d.opens.push_back(now);
  }

  ++_lastID;
  // Zero stands for no flow in the other calls, so it is skipped when the counter wraps.
  if (_lastID == 0) ++_lastID;
  const std::uint64_t id = _lastID;
  Flow& flow = _flows[id];
  flow.generation = d.generation;
  flow.destination = destination;

  if (near && _config.LearnedBurstWindow > time::Duration::zero()) {
    flow.grouped = true;
    // The first flow of a group is only recognised when the second one opens. It is marked now,
    // and if it has already been learned as bulk in this generation, the group counter catches up.
    const auto previous = _flows.find(d.lastFlow);
    if (previous != _flows.end() && previous->second.destination == destination &&
        !previous->second.grouped) {
      previous->second.grouped = true;
      if (previous->second.learned && previous->second.generation == d.generation) {
        countWithHalving(d.groupBulk, d.groupShort, d.groupBulk);
      }
    }
  }

  d.lastFlow = id;
  d.group = near ? d.group + 1 : 1;

  Decision decision{.Group = d.group, .ID = id, .Engine = Engine::D2, .Reason = kReasonDefault};
  // Interactive hints win over every rule below, so a host in both sets stays on D2.
  if (_interactiveHosts.contains(name) || isInteractivePort(port)) {
    decision.Reason = kReasonInteractiveHint;
    return decision;
  }
  if (_bulkHosts.contains(name)) {
    decision.Engine = Engine::D1;
    decision.Reason = kReasonExplicitHost;
    return decision;
  }
  const bool historyCounts = (_config.LearnedBurstWindow <= time::Duration::zero() || near) &&
                             hasLearnedBulk(d) && now < d.bulkUntil;
  // The active count already includes this flow, so a LearnedConcurrency of 2 asks for one other
  // open flow.
  if (historyCounts && d.active >= _config.LearnedConcurrency) {
    decision.Engine = Engine::D1;
    decision.Reason = kReasonLearnedConcurrent;
  } else if (_config.BurstThreshold > 0 && d.opens.size() >= static_cast<std::size_t>(_config.BurstThreshold) &&
             d.active >= _config.BurstThreshold) {
    // By default, the eighth flow opened within a second, with all eight still open, goes to D1.
    // For the next two seconds a flow needs only LearnedConcurrency active flows to follow it.
    d.promotionUntil = now + _config.PromotionTTL;
    decision.Engine = Engine::D1;
    decision.Reason = kReasonColdBurst;
  } else if (now < d.promotionUntil && d.active >= _config.LearnedConcurrency) {
    decision.Engine = Engine::D1;
    decision.Reason = kReasonBurstPromotion;
  }
  return decision;
}

void Classifier::OnFlowBytes(std::uint64_t id, std::uint64_t sent, std::uint64_t received, time::MonoTime at) {
  std::lock_guard lock(_mutex);
  const time::MonoTime now = fixTime(at);
  if (id == 0) return;
  const auto found = _flows.find(id);
  if (found == _flows.end()) return;
  Flow& flow = found->second;
  Destination& d = *flow.destination;

  flow.bytes = addCapped(flow.bytes, sent, _config.BulkBytes);
  flow.bytes = addCapped(flow.bytes, received, _config.BulkBytes);
  // Both directions share one capped sum. A flow at the cap renews the history with each later
  // report that carries bytes, but not with an empty one.
  if (flow.bytes < _config.BulkBytes || (sent == 0 && received == 0)) return;

  if (now >= d.bulkUntil && std::uint64_t{d.bulk} + d.shorts > 0) reset(d);
  if (!flow.learned || flow.generation != d.generation) {
    countWithHalving(d.bulk, d.shorts, d.bulk);
    if (flow.grouped) countWithHalving(d.groupBulk, d.groupShort, d.groupBulk);
    flow.learned = true;
    flow.generation = d.generation;
  }
  d.bulkUntil = now + _config.HistoryTTL;
}

void Classifier::OnFlowClose(std::uint64_t id, time::MonoTime at) {
  std::lock_guard lock(_mutex);
  const time::MonoTime now = fixTime(at);
  if (id == 0) return;
  const auto found = _flows.find(id);
  if (found == _flows.end()) return;
  // The moved copy keeps the destination alive after the erase, even if it has been evicted from
  // the map.
  const Flow flow = std::move(found->second);
  _flows.erase(found);
  Destination& d = *flow.destination;
  if (d.active > 0) --d.active;

  // A short flow counts only against live bulk history of its own generation, and only if it moved
  // bytes.
  if (!flow.learned && flow.bytes > 0 && now < d.bulkUntil && flow.generation == d.generation) {
    countWithHalving(d.bulk, d.shorts, d.shorts);
    if (flow.grouped) countWithHalving(d.groupBulk, d.groupShort, d.groupShort);
  }
  // A burst promotion ends with the last open flow, even if its time has not run out.
  if (d.active == 0) d.promotionUntil = time::MonoTime{};
}

}  // namespace korvel::core::flowclassify
