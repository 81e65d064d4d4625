#include "native/draxo/sshcarrier/ports/host_port_state.h"

#include "native/draxo/sshcarrier/ports/port_lists.h"

#include <algorithm>

namespace korvel::core::ports {
namespace {

struct HostStates {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<hostPortState>> states;
};

struct LearnedPorts {
  std::mutex mu;
  std::map<std::string, std::string> ports;
};

HostStates& carrierHostStates() {
  static HostStates* states = new HostStates();
  return *states;
}

LearnedPorts& learnedCarrierPorts() {
  static LearnedPorts* learned = new LearnedPorts();
  return *learned;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

void appendOnce(std::vector<std::string>& list, const std::string& item) {
  if (!item.empty() && !contains(list, item)) list.push_back(item);
}

// Keeps the first port of [begin, end) first and moves verified ports before the others, each group
// in its order.
void verifiedFirst(std::vector<std::string>::iterator begin, std::vector<std::string>::iterator end,
                   const std::set<std::string>& verified) {
  if (begin == end) return;
  std::stable_partition(begin + 1, end, [&](const std::string& port) { return verified.count(port) != 0; });
}

}  // namespace

void hostPortState::markRefused(const std::string& port, time::MonoTime at) {
  if (port.empty()) return;
  std::lock_guard lock(_mu);
  _refusedAt[port] = at;
  _verified.erase(port);
}

void hostPortState::markStalled(const std::string& port, time::MonoTime at) {
  if (port.empty()) return;
  {
    std::lock_guard lock(_mu);
    _stalledAt[port] = at;
    _verified.erase(port);
  }
  forgetLearnedCarrierPort(_host, port);
}

void hostPortState::markTCPConnected(const std::string& port) {
  if (port.empty()) return;
  std::lock_guard lock(_mu);
  _refusedAt.erase(port);
  if (_stalledAt.count(port) == 0) _verified.insert(port);
}

bool hostPortState::isVerified(const std::string& port) const {
  std::lock_guard lock(_mu);
  return _verified.count(port) != 0;
}

CarrierCandidates hostPortState::candidatesSeq(const std::string& primaryPort, time::MonoTime now) {
  const ActivePorts active = activeCarrierPorts();
  if (active.only22) {
    std::lock_guard lock(_mu);
    return {{"22"}, _dialSeq++};
  }

  std::vector<std::string> allowed{"22"};
  for (const auto& port : active.ports) appendOnce(allowed, port);
  appendOnce(allowed, primaryPort);

  std::vector<std::string> raw;
  appendOnce(raw, "22");
  appendOnce(raw, primaryPort);
  if (auto learned = learnedCarrierPort(_host); learned && contains(allowed, *learned)) appendOnce(raw, *learned);
  for (const auto& port : active.ports) appendOnce(raw, port);

  std::vector<std::string> healthy, stalled, refused;
  std::set<std::string> verified;
  std::uint64_t seq = 0;
  {
    std::lock_guard lock(_mu);
    seq = _dialSeq++;
    for (const auto& port : raw) {
      const auto refusal = _refusedAt.find(port);
      const auto stall = _stalledAt.find(port);
      if (refusal != _refusedAt.end() && now - refusal->second < kRefusalMemory) {
        refused.push_back(port);
      } else if (stall != _stalledAt.end() && now - stall->second < kStallMemory) {
        stalled.push_back(port);
      } else {
        healthy.push_back(port);
      }
    }
    verified = _verified;
  }

  if (seq > 0) {
    auto rotatedBegin = healthy.end();
    if (!healthy.empty() && healthy.front() == "22" && healthy.size() > 2) {
      const std::size_t shift = seq % (healthy.size() - 1);
      std::rotate(healthy.begin() + 1, healthy.begin() + 1 + static_cast<std::ptrdiff_t>(shift), healthy.end());
      rotatedBegin = healthy.begin() + 1;
    } else if (!healthy.empty() && healthy.front() != "22" && healthy.size() > 1) {
      const std::size_t shift = seq % healthy.size();
      std::rotate(healthy.begin(), healthy.begin() + static_cast<std::ptrdiff_t>(shift), healthy.end());
      rotatedBegin = healthy.begin();
    }
    if (!verified.empty() && healthy.end() - rotatedBegin >= 3) verifiedFirst(rotatedBegin, healthy.end(), verified);
  }

  CarrierCandidates out{std::move(healthy), seq};
  out.ports.insert(out.ports.end(), stalled.begin(), stalled.end());
  out.ports.insert(out.ports.end(), refused.begin(), refused.end());
  return out;
}

std::shared_ptr<hostPortState> getHostPortState(const std::string& host) {
  auto& states = carrierHostStates();
  std::lock_guard lock(states.mu);
  auto& state = states.states[host];
  if (!state) state = std::make_shared<hostPortState>(host);
  return state;
}

std::optional<std::string> learnedCarrierPort(const std::string& host) {
  auto& learned = learnedCarrierPorts();
  std::lock_guard lock(learned.mu);
  const auto found = learned.ports.find(host);
  if (found == learned.ports.end()) return std::nullopt;
  return found->second;
}

void learnCarrierPort(const std::string& host, const std::string& port) {
  auto& learned = learnedCarrierPorts();
  std::lock_guard lock(learned.mu);
  learned.ports[host] = port;
}

void forgetLearnedCarrierPort(const std::string& host, const std::string& port) {
  auto& learned = learnedCarrierPorts();
  std::lock_guard lock(learned.mu);
  const auto found = learned.ports.find(host);
  if (found != learned.ports.end() && found->second == port) learned.ports.erase(found);
}

}  // namespace korvel::core::ports
