#include "app/services/draxo/backend/split_exit_notice.h"

#include <algorithm>
#include <regex>

#include "lib/text/split.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

struct State {
  std::map<std::string, std::vector<std::string>> unavailable;
  std::map<std::size_t, std::function<void()>> listeners;
  std::size_t nextListener = 1;
};

State& state() {
  static auto* s = new State;
  return *s;
}

std::vector<std::string> clean(std::vector<std::string> items) {
  static const std::regex kExitId("^[1-9][0-9]{0,17}$");
  std::vector<std::string> kept;
  for (std::string& item : items) {
    std::string trimmed(text::trim(item));
    if (std::regex_match(trimmed, kExitId)) kept.push_back(std::move(trimmed));
  }
  // Sorted as texts ("10" before "9"): the order every reader of the list compares in.
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  return kept;
}

}  // namespace

std::vector<std::string> SplitExitNotice::parseHeader(const std::optional<std::string>& header) {
  if (!header) return {};
  std::vector<std::string> items;
  for (std::string_view part : text::split(*header, ',')) items.emplace_back(part);
  return clean(std::move(items));
}

std::vector<std::string> SplitExitNotice::parseField(const json::Json& value) {
  if (!value.is_array()) return {};
  std::vector<std::string> items;
  for (const json::Json& item : value) items.push_back(item.is_string() ? item.get<std::string>() : item.dump());
  return clean(std::move(items));
}

void SplitExitNotice::report(const std::string& serviceId, std::vector<std::string> exitIds) {
  State& s = state();
  const auto it = s.unavailable.find(serviceId);
  if (exitIds.empty()) {
    if (it == s.unavailable.end()) return;
    s.unavailable.erase(it);
  } else {
    if (it != s.unavailable.end() && it->second == exitIds) return;
    s.unavailable[serviceId] = std::move(exitIds);
  }
  // A listener may remove itself while the list runs.
  const auto listeners = s.listeners;
  for (const auto& [id, listener] : listeners) listener();
}

const std::map<std::string, std::vector<std::string>>& SplitExitNotice::unavailable() { return state().unavailable; }

std::size_t SplitExitNotice::addListener(std::function<void()> listener) {
  State& s = state();
  const std::size_t id = s.nextListener++;
  s.listeners[id] = std::move(listener);
  return id;
}

void SplitExitNotice::removeListener(std::size_t id) { state().listeners.erase(id); }

void SplitExitNotice::reset() {
  State& s = state();
  s.unavailable.clear();
  s.listeners.clear();
}

}  // namespace korvel::app
