#include "app/services/protocols/draxo_canary.h"

#include <cctype>
#include <utility>

namespace korvel::app {

namespace {

struct Record {
  std::string serviceId;
  std::string mode;
};

std::optional<Record>& lastStart() {
  static std::optional<Record> record;
  return record;
}

std::string trimmedLower(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::optional<std::string> DraxoCanary::modeFromCli(std::string_view text) {
  const std::string word = trimmedLower(text);
  if (word.empty() || word == "auto") return "auto";
  if (word == "1" || word == "d1") return "d1";
  if (word == "2" || word == "d2") return "d2";
  return std::nullopt;
}

std::optional<std::string> DraxoCanary::connectionModeFor(const std::string& serviceId) {
  const std::optional<Record>& record = lastStart();
  if (!record || record->serviceId != serviceId) return std::nullopt;
  return record->mode;
}

void DraxoCanary::recordStart(std::string serviceId, std::string mode) {
  lastStart() = Record{std::move(serviceId), std::move(mode)};
}

void DraxoCanary::reset() { lastStart().reset(); }

}  // namespace korvel::app
