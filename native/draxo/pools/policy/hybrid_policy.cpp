/*
 * Learns from scores which of two modes a network should start in. Scores and fast marks enter
 * through record and markFast, which change the held record and then write it out; chooseMode
 * weighs the scores that are still fresh and leans on the fast mark when no earlier choice has
 * fresh scores behind it. These paths get their record from load, which looks in memory, then in
 * the folder, and otherwise starts an empty one. The public methods take the lock themselves,
 * while load and save expect it held, so neither may call a public method.
 */
#include "native/draxo/pools/policy/hybrid_policy.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "lib/log/log.h"
#include "native/draxo/pools/policy/hybrid_mode.h"
#include "native/draxo/pools/policy/policy_file.h"

namespace korvel::core::pools {
namespace {

constexpr std::string_view kLogTag = "draxo";

using modeScores = std::array<std::vector<double>, 2>;

// Per mode, the scores of the class's samples at most 24 h old, in list order.
modeScores freshScores(const policyClass& cls, std::int64_t now) {
  modeScores fresh;
  for (std::size_t mode = 0; mode < fresh.size(); ++mode) {
    for (const policySample& sample : cls.Samples[mode]) {
      // The limit is inclusive: a sample exactly 86400 seconds old still counts.
      if (now - sample.At <= policyExpirySeconds) fresh[mode].push_back(sample.Score);
    }
  }
  return fresh;
}

// Takes a copy, so sorting leaves the caller's list in order of arrival. The list must not be
// empty, since mid - 1 would wrap. For 4, 1, 3, 2 the sorted middle pair gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  if (values.size() % 2 == 1) return values[mid];
  return (values[mid - 1] + values[mid]) / 2;
}

double medianOrZero(const std::vector<double>& values) { return values.empty() ? 0 : median(values); }

// The scores the choice rests on: the large class when both modes have some there, else the
// small class when both have some there, else the large class unless it is empty.
modeScores evidence(const policyNet& net, std::int64_t now) {
  modeScores large = freshScores(net.Class[policyLarge], now);
  modeScores small = freshScores(net.Class[policySmall], now);
  // Two modes can only be compared within one class, so a class with scores on both sides goes
  // first. If large has hybrid scores only and small has both, small decides.
  if (!large[0].empty() && !large[1].empty()) return large;
  if (!small[0].empty() && !small[1].empty()) return small;
  if (!large[0].empty() || !large[1].empty()) return large;
  return small;
}

}  // namespace

hybridPolicy::hybridPolicy(wallClock clock) : now(std::move(clock)) {}

void hybridPolicy::SetDir(std::string folder) {
  std::lock_guard lock(mu);
  dir = std::move(folder);
  // Records are dropped so that the next load reads from the new folder instead of serving what
  // was learned under the former one.
  nets.clear();
}

std::int64_t hybridPolicy::nowSeconds() const {
  const time::WallTime t = now ? now() : time::WallTime(std::chrono::system_clock::now().time_since_epoch());
  return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}

// The reference points into the map and stays valid until its entry is evicted or the map is
// cleared, so callers use it only while they hold the lock.
policyNet& hybridPolicy::load(const std::string& key) {
  if (auto found = nets.find(key); found != nets.end()) return found->second;
  policyNet net;
  net.Key = key;
  if (!dir.empty()) {
    if (std::optional<policyNet> stored = readPolicyFile(dir, key)) net = std::move(*stored);
  }
  if (nets.size() >= policyMaxNetworks) {
    // Room is made before the insert, so the new record cannot be the one evicted. A record never
    // updated has Updated 0 and goes first. The evicted network's file stays, and a later load can
    // read it again.
    auto oldest = std::min_element(nets.begin(), nets.end(),
                                   [](const auto& a, const auto& b) { return a.second.Updated < b.second.Updated; });
    nets.erase(oldest);
  }
  return nets.emplace(key, std::move(net)).first->second;
}

void hybridPolicy::save(const policyNet& net) {
  if (dir.empty()) return;
  (void)writePolicyFile(dir, net);
}

std::pair<int, bool> hybridPolicy::chooseMode(const std::string& key) {
  std::lock_guard lock(mu);
  policyNet& net = load(key);
  const std::int64_t t = nowSeconds();
  // With no usable choice, a fast mark at most 7 days old selects hybrid, otherwise protocol 1
  // alone.
  const int fallback = net.FastAt != 0 && t - net.FastAt <= policyFastExpirySeconds ? modeHybrid : modeD1Only;
  const modeScores scores = evidence(net, t);
  // The range test must come first, because Choice may be -1 and is used as an index. A choice
  // whose scores have all expired no longer counts.
  const bool chosen = (net.Choice == modeHybrid || net.Choice == modeD1Only) && !scores[net.Choice].empty();
  const int current = chosen ? net.Choice : fallback;
  const int other = 1 - current;
  const std::vector<double>& mine = scores[current];
  const std::vector<double>& theirs = scores[other];
  if (mine.empty()) {
    net.Choice = -1;
    return {current, false};
  }
  // The current mode has scores and the other has none, so this start is spent on measuring the
  // other; the stored choice stays as it is.
  if (theirs.empty()) return {other, true};
  const double m = median(mine);
  const double m2 = median(theirs);
  // A lead above 1.5 times switches even on one sample each: medians of 10 and 16 switch, since 16
  // > 15.
  if (m2 > 1.5 * m) {
    net.Choice = other;
    return {other, false};
  }
  // With two samples on each side a lead above 1.15 times is enough: against 10, a median of 12
  // switches and 11 does not.
  if (mine.size() >= 2 && theirs.size() >= 2) {
    net.Choice = m2 > 1.15 * m ? other : current;
    return {net.Choice, false};
  }
  net.Choice = current;
  // A moderate lead on thin evidence keeps the choice but probes the mode with fewer samples; on a
  // tie the other mode is probed.
  if (m2 > 1.15 * m) return {mine.size() < theirs.size() ? current : other, true};
  return {current, false};
}

void hybridPolicy::markFast(const std::string& key) {
  std::lock_guard lock(mu);
  policyNet& net = load(key);
  const std::int64_t t = nowSeconds();
  // Returning here also spares a file write for each repeated call.
  if (t - net.FastAt < policyFastRefreshSeconds) return;
  net.FastAt = t;
  net.Updated = t;
  save(net);
}

void hybridPolicy::record(const std::string& key, int cls, int mode, const std::string& detail, double score) {
  // These checks also guard the array indexes below, so they must stay ahead of the first use of
  // cls and mode.
  if (!std::isfinite(score) || score < 0) return;
  if (cls != policySmall && cls != policyLarge) return;
  if (mode != modeHybrid && mode != modeD1Only) return;
  std::lock_guard lock(mu);
  policyNet& net = load(key);
  const std::int64_t t = nowSeconds();
  std::vector<policySample>& list = net.Class[cls].Samples[mode];
  list.push_back({score, t});
  // New samples go to the back, so trimming the front drops the oldest and leaves the newest five.
  if (list.size() > policyKeep) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(policyKeep));
  net.Updated = t;
  const modeScores fresh = freshScores(net.Class[cls], t);
  char line[512];
  std::snprintf(line, sizeof line,
                "hybrid policy: key=%s class=%s mode=%s score=%.2f median_hybrid=%.2f(%d) median_d1_only=%.2f(%d) %s",
                key.c_str(), std::string(policyClassName(cls)).c_str(), std::string(hybridModeName(mode)).c_str(), score,
                medianOrZero(fresh[modeHybrid]), static_cast<int>(fresh[modeHybrid].size()),
                medianOrZero(fresh[modeD1Only]), static_cast<int>(fresh[modeD1Only].size()), detail.c_str());
  log::info(kLogTag, line);
  save(net);
}

int hybridPolicy::samples(const std::string& key) {
  std::lock_guard lock(mu);
  // This may read a file, add an empty record and evict another, so even a count can change what
  // is held.
  const policyNet& net = load(key);
  const std::int64_t t = nowSeconds();
  int count = 0;
  for (const policyClass& cls : net.Class) {
    for (const auto& scores : freshScores(cls, t)) count += static_cast<int>(scores.size());
  }
  return count;
}

std::optional<policyNet> hybridPolicy::held(const std::string& key) const {
  std::lock_guard lock(mu);
  auto found = nets.find(key);
  if (found == nets.end()) return std::nullopt;
  // Returns a copy, which the caller can read after the lock is released.
  return found->second;
}

std::size_t hybridPolicy::networks() const {
  std::lock_guard lock(mu);
  return nets.size();
}

hybridPolicy& hybridLearned() {
  // Lives until the process ends: sessions of tunnels still stopping may use it.
  static hybridPolicy* const policy = new hybridPolicy();
  return *policy;
}

void SetHybridPolicyDir(const std::string& dir) { hybridLearned().SetDir(dir); }

}  // namespace korvel::core::pools
