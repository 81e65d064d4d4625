#pragma once

// The hybrid mode policy of the process: per network and node, which mode a hybrid tunnel
// starts in, learned from scored groups of bulk flows and remembered in one file per network
// in the policy folder (none: in memory only). One policy lives for the process:
//
//   SetHybridPolicyDir(folder);                              // at every start
//   auto [mode, probe] = hybridLearned().chooseMode(key);
//   hybridLearned().record(key, policyLarge, mode, detail, 2.25);
//
// Every operation takes the policy's lock, file writes included.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/time/clock.h"

namespace korvel::core::pools {

inline constexpr int policySmall = 0;
inline constexpr int policyLarge = 1;

inline constexpr int policySmallGroup = 3;
inline constexpr time::Duration policyGroupGap = std::chrono::milliseconds(100);
inline constexpr time::Duration policyHorizon = std::chrono::seconds(12);
inline constexpr std::size_t policyKeep = 5;
inline constexpr std::int64_t policyExpirySeconds = 24 * 3600;
inline constexpr std::int64_t policyFastExpirySeconds = 7 * 24 * 3600;
inline constexpr std::size_t policyMaxNetworks = 32;
inline constexpr std::uint64_t policyMinBytes = 1048576;
inline constexpr time::Duration policyShortLogOnly = std::chrono::milliseconds(1500);
// A fast mark is refreshed at most this often.
inline constexpr std::int64_t policyFastRefreshSeconds = 60;

// "small" or "large".
constexpr std::string_view policyClassName(int cls) { return cls == policyLarge ? "large" : "small"; }

struct policySample {
  double Score = 0;     // megabits per second, weighted
  std::int64_t At = 0;  // seconds since 1970
};

struct policyClass {
  // Index 0: the hybrid mode's samples, 1: the protocol-1-only mode's; newest last.
  std::array<std::vector<policySample>, 2> Samples;
};

// One network and node: the policy's record, and the content of its file.
struct policyNet {
  std::string Key;
  std::int64_t Updated = 0;  // seconds since 1970
  std::int64_t FastAt = 0;   // seconds since 1970; 0: no fast mark
  int Choice = -1;           // -1: no choice yet; else the mode last chosen
  std::array<policyClass, 2> Class;  // index 0 small, 1 large
};

class hybridPolicy {
 public:
  using wallClock = std::function<time::WallTime()>;

  // Without a clock the policy reads the system time.
  explicit hybridPolicy(wallClock now = {});

  // Keeps the policy files in dir (empty: memory only) and forgets every network held.
  void SetDir(std::string dir);

  // The mode to start in and whether this start probes the less known mode.
  std::pair<int, bool> chooseMode(const std::string& key);
  // Notes that the network's path proved fast (at most once a minute).
  void markFast(const std::string& key);
  // Adds a score of a group of the class, run in mode; detail goes to the log line. A score
  // that is not finite or is negative is ignored.
  void record(const std::string& key, int cls, int mode, const std::string& detail, double score);
  // Fresh scores of the network over both classes and modes.
  int samples(const std::string& key);

  // The record held in memory, without loading it.
  std::optional<policyNet> held(const std::string& key) const;
  std::size_t networks() const;

 private:
  policyNet& load(const std::string& key);
  void save(const policyNet& net);
  std::int64_t nowSeconds() const;

  mutable std::mutex mu;
  std::string dir;
  std::map<std::string, policyNet> nets;
  wallClock now;
};

// The process's policy, made at load with an empty map and never freed.
hybridPolicy& hybridLearned();

// The tunnel host's call at every start with the policy folder (already made).
void SetHybridPolicyDir(const std::string& dir);

// The key of a network and node: 16 lower-case hexadecimal characters.
std::string policyKey(std::string_view network, std::string_view node);

}  // namespace korvel::core::pools
