#include "app/services/analytics/recorder/pending_events.h"

#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::app {

namespace {

std::string compactText(const json::Json& value) {
  json::Result<std::string> text = json::writeCompact(value, json::Utf8Policy::ReplaceInvalid);
  return text.ok() ? std::move(text).value() : std::string("{}");
}

bool accepted(const json::Json& entry, const PendingAcceptance& acceptance) {
  const auto pid = entry.find("pid");
  const auto rev = entry.find("rev");
  if (pid == entry.end() || !pid->is_string()) return false;
  if (pid->get_ref<const std::string&>() == acceptance.processTag) {
    return rev != entry.end() && rev->is_number_integer() && rev->get<std::int64_t>() == acceptance.currentRevision;
  }
  return acceptance.restoredRevision && *acceptance.restoredRevision == acceptance.currentRevision;
}

}  // namespace

std::string pendingEntryText(const json::Json& event, int revision, const std::string& processTag) {
  json::Json entry = json::Json::object();
  entry["rev"] = revision;
  entry["pid"] = processTag;
  entry["event"] = event;
  return compactText(entry);
}

std::vector<std::string> acceptedPendingEvents(const std::vector<std::string>& entries,
                                               const PendingAcceptance& acceptance) {
  std::vector<std::string> events;
  for (const std::string& text : entries) {
    const std::optional<json::Json> entry = json::readBounded(text, kMaxPendingEntryBytes);
    if (!entry || !entry->is_object() || !accepted(*entry, acceptance)) continue;
    const auto event = entry->find("event");
    if (event == entry->end() || !event->is_object()) continue;
    events.push_back(compactText(*event));
  }
  return events;
}

}  // namespace korvel::app
