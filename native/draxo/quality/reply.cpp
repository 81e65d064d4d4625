#include "native/draxo/quality/reply.h"

#include <algorithm>

#include "lib/json/json.h"
#include "lib/json/writer.h"

namespace korvel::core::quality {

std::string Reply(const Source* source) {
  if (source == nullptr) return kNotLiveReply;
  json::Json reply = json::Json::object();
  reply["live"] = true;
  const std::string metrics = source->Metrics();
  if (!metrics.empty() && metrics.size() <= MaxMetricsChars) reply["metrics"] = metrics;
  const std::string stages = source->ConnectStages();
  if (!stages.empty() && stages.size() <= MaxStagesChars) reply["stages"] = stages;
  reply["link_drops"] = std::max<std::int64_t>(source->LinkDrops(), 0);
  reply["carriers"] = std::clamp(source->Carriers(), 0, MaxCarriers);
  std::string lastError = source->LastError();
  if (lastError.size() > MaxErrorChars) lastError.resize(MaxErrorChars);
  if (!lastError.empty()) reply["last_error"] = lastError;
  // Texts that are not UTF-8 (a last error cut inside a character among them) are written
  // with U+FFFD in place of the broken sequence.
  json::Result<std::string> text = json::writeCompact(reply, json::Utf8Policy::ReplaceInvalid);
  return text ? *text : std::string(kNotLiveReply);
}

}  // namespace korvel::core::quality
