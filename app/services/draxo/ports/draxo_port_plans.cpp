#include "app/services/draxo/ports/draxo_port_plans.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>

#include "app/services/preferences/preferences.h"
#include "lib/log/log.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

constexpr const char* kFreePrefix = "free:";
constexpr const char* kFreeKey = "free";
constexpr const char* kTag = "DraxoPorts";

struct Tables {
  std::map<std::string, bool> only22;
  std::map<std::string, std::vector<int>> pools;
  std::map<std::string, std::string> overrides;
};

Tables& tables() {
  static auto* t = new Tables;
  return *t;
}

std::string trimmed(const std::string& id) { return std::string(text::trim(id)); }

bool isFreeTier(const std::string& id) { return id.starts_with(kFreePrefix); }

bool isFallbackPort(std::int64_t port) { return port >= 1 && port <= 65535 && port != 22; }

// A port number as text: an integer 1..65535 other than 22.
std::optional<int> fallbackPortOf(std::string_view text) {
  const std::optional<std::int64_t> value = text::integerText(text);
  if (!value || !isFallbackPort(*value)) return std::nullopt;
  return static_cast<int>(*value);
}

template <class V>
const V* lookup(const std::map<std::string, V>& table, const std::string& id, bool withDefault) {
  if (auto it = table.find(id); it != table.end()) return &it->second;
  if (isFreeTier(id)) {
    if (auto it = table.find(kFreeKey); it != table.end()) return &it->second;
  }
  if (withDefault) {
    if (auto it = table.find(""); it != table.end()) return &it->second;
  }
  return nullptr;
}

std::vector<std::string> portTexts(const std::vector<int>& ports) {
  std::vector<std::string> out;
  out.reserve(ports.size());
  for (int p : ports) out.push_back(std::to_string(p));
  return out;
}

Task<> loadTask(std::string serviceId) {
  const std::string id = trimmed(serviceId);
  try {
    Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    const std::shared_ptr<Preferences> prefs = co_await loading;
    const std::string flagKey = DraxoPortPlans::preferenceKey(DraxoPortPlans::kOnly22Key, id);
    std::optional<bool> only22;
    if (prefs->containsKey(flagKey)) only22 = prefs->getBool(flagKey).value_or(false);
    std::vector<int> pool;
    if (std::optional<std::vector<std::string>> saved =
            prefs->getStringList(DraxoPortPlans::preferenceKey(DraxoPortPlans::kPoolKey, id))) {
      for (const std::string& item : *saved) {
        if (std::optional<int> port = fallbackPortOf(item)) pool.push_back(*port);
      }
    }
    // Everything is read: only now do the tables change.
    Tables& t = tables();
    if (only22) {
      t.only22[id] = *only22;
      if (*only22) t.overrides.erase(id);
    }
    if (!pool.empty()) t.pools[id] = std::move(pool);
  } catch (...) {
    log::warning(kTag, "port distribution not loaded: " + toolkit::async::describe(std::current_exception()));
  }
}

Task<> saveTask(std::string serviceId, std::vector<int> ports, bool only22) {
  const std::string id = trimmed(serviceId);
  std::vector<int> kept;
  for (int p : ports) {
    if (isFallbackPort(p)) kept.push_back(p);
  }
  const bool portOnly22 = only22 || kept.empty();
  Tables& t = tables();
  t.only22[id] = portOnly22;
  if (portOnly22) {
    t.overrides.erase(id);
    t.pools.erase(id);
  } else {
    t.pools[id] = kept;
  }
  try {
    Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    const std::shared_ptr<Preferences> prefs = co_await loading;
    Future<bool> flag = prefs->setBool(DraxoPortPlans::preferenceKey(DraxoPortPlans::kOnly22Key, id), portOnly22);
    co_await flag;
    const std::string poolKey = DraxoPortPlans::preferenceKey(DraxoPortPlans::kPoolKey, id);
    Future<bool> pool = portOnly22 ? prefs->remove(poolKey) : prefs->setStringList(poolKey, portTexts(kept));
    co_await pool;
  } catch (...) {
    log::warning(kTag, "port distribution not saved: " + toolkit::async::describe(std::current_exception()));
  }
}

}  // namespace

const std::vector<int>& DraxoPortPlans::kDefaultFallbackPorts() {
  static const std::vector<int> ports = {2083, 2087, 2096, 8443, 8880, 24443, 44443};
  return ports;
}

bool DraxoPortPlans::isDraxoOnlyPort22(const std::string& serviceId) {
  const bool* flag = lookup(tables().only22, trimmed(serviceId), true);
  return flag != nullptr && *flag;
}

std::vector<int> DraxoPortPlans::getDraxoActiveFallbackPorts(const std::string& serviceId) {
  const std::string id = trimmed(serviceId);
  if (isDraxoOnlyPort22(id)) return {};
  const Tables& t = tables();
  if (auto it = t.pools.find(id); it != t.pools.end() && !it->second.empty()) return it->second;
  if (isFreeTier(id)) {
    if (auto it = t.pools.find(kFreeKey); it != t.pools.end() && !it->second.empty()) return it->second;
  }
  if (auto it = t.pools.find(""); it != t.pools.end() && !it->second.empty()) return it->second;
  return kDefaultFallbackPorts();
}

std::optional<std::string> DraxoPortPlans::getDraxoPortOverride(const std::string& serviceId) {
  const std::string id = trimmed(serviceId);
  if (id.empty() || isDraxoOnlyPort22(id)) return std::nullopt;
  const std::string* value = lookup(tables().overrides, id, false);
  if (value == nullptr) return std::nullopt;
  return *value;
}

void DraxoPortPlans::setDraxoPortOverride(const std::string& serviceId, const std::optional<std::string>& port) {
  const std::string id = trimmed(serviceId);
  if (id.empty()) return;
  const std::string value = port ? trimmed(*port) : std::string();
  if (value.empty() || value == "22") {
    tables().overrides.erase(id);
  } else {
    tables().overrides[id] = value;
  }
}

std::string DraxoPortPlans::rotateDraxoPortOverride(const std::string& serviceId) {
  const std::string id = trimmed(serviceId);
  if (isDraxoOnlyPort22(id)) {
    tables().overrides.erase(id);
    return "22";
  }
  std::vector<std::string> cycle = portTexts(getDraxoActiveFallbackPorts(id));
  cycle.push_back("auto");
  cycle.push_back("22");
  std::ptrdiff_t at = -1;
  if (std::optional<std::string> current = getDraxoPortOverride(id)) {
    if (auto it = std::find(cycle.begin(), cycle.end(), *current); it != cycle.end()) at = it - cycle.begin();
  }
  const std::string step = cycle[static_cast<std::size_t>(at + 1) % cycle.size()];
  if (!id.empty()) {
    setDraxoPortOverride(id, step);
    if (isFreeTier(id)) setDraxoPortOverride(kFreeKey, step);
  }
  return step;
}

bool DraxoPortPlans::isDraxoCustomPortDistribution(const std::string& serviceId) {
  return isDraxoOnlyPort22(serviceId) || getDraxoActiveFallbackPorts(serviceId) != kDefaultFallbackPorts();
}

std::optional<std::vector<std::string>> DraxoPortPlans::getDraxoCustomCarrierPortsForEngine(
    const std::string& serviceId) {
  const std::string id = trimmed(serviceId);
  if (isDraxoOnlyPort22(id)) return std::vector<std::string>{"22"};
  // An override that is no usable port number ("auto", "70000") asks the backend only.
  std::optional<int> numeric;
  if (std::optional<std::string> override = getDraxoPortOverride(id)) numeric = fallbackPortOf(*override);
  if (!isDraxoCustomPortDistribution(id) && !numeric) {
    if (tables().only22.contains(id)) return std::vector<std::string>{};
    return std::nullopt;
  }
  std::vector<int> ports;
  if (numeric) ports.push_back(*numeric);
  for (int p : getDraxoActiveFallbackPorts(id)) ports.push_back(p);
  ports.push_back(22);
  std::vector<std::string> out;
  for (int p : ports) {
    std::string port = std::to_string(p);
    if (std::find(out.begin(), out.end(), port) == out.end()) out.push_back(std::move(port));
  }
  return out;
}

Future<void> DraxoPortPlans::loadDraxoPortDistribution(std::string serviceId) {
  return loadTask(std::move(serviceId)).future();
}

Future<void> DraxoPortPlans::setDraxoPortDistribution(std::string serviceId, std::vector<int> ports, bool only22) {
  return saveTask(std::move(serviceId), std::move(ports), only22).future();
}

std::string DraxoPortPlans::preferenceKey(const char* prefix, const std::string& serviceId) {
  const std::string id = trimmed(serviceId);
  return id.empty() ? std::string(prefix) : std::string(prefix) + "_" + id;
}

void DraxoPortPlans::reset() { tables() = Tables{}; }

}  // namespace korvel::app
