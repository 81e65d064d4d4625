#include "app/features/nopay/identity/nopay_stored_trial.h"

#include "lib/json/lenient_members.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::app {

namespace {

// A number's integer part; none for anything that is not a number.
std::optional<std::int64_t> wholePart(const json::Json& value) {
  if (!value.is_number()) return std::nullopt;
  return json::lenientInteger(value, json::RealNumbers::truncated);
}

}  // namespace

json::Json NopayStoredTrial::toJson() const {
  json::Json out = json::Json::object();
  out["trial_id"] = trialId;
  out["trial_secret"] = trialSecret;
  out["attempt_id"] = attemptId;
  if (flow) out["flow"] = std::string(wireName(*flow));
  if (arm) out["arm"] = *arm;
  if (savedAt) out["saved_at"] = *savedAt;
  return out;
}

std::string NopayStoredTrial::toJsonText() const {
  json::Result<std::string> text = json::writeCompact(toJson(), json::Utf8Policy::ReplaceInvalid);
  return text ? std::move(text.value()) : std::string();
}

std::optional<NopayStoredTrial> NopayStoredTrial::tryParse(std::string_view text) {
  const std::optional<json::Json> read = json::readBounded(text, kMaxTextBytes);
  if (!read || !read->is_object()) return std::nullopt;
  const json::Json& o = *read;

  const json::Json* id = json::anyMember(o, "trial_id");
  const std::optional<std::int64_t> trialId = id ? wholePart(*id) : std::nullopt;
  const std::optional<std::string> secret = json::textMember(o, "trial_secret");
  if (!trialId || !secret || secret->empty()) return std::nullopt;

  NopayStoredTrial trial;
  trial.trialId = *trialId;
  trial.trialSecret = *secret;
  trial.attemptId = json::textMember(o, "attempt_id").value_or("");

  // flow and arm: a text or absent (null counts as absent); anything else spoils the record.
  if (const json::Json* flow = json::presentMember(o, "flow")) {
    if (!flow->is_string()) return std::nullopt;
    trial.flow = flowFromWire(flow->get_ref<const std::string&>());
  }
  if (const json::Json* arm = json::presentMember(o, "arm")) {
    if (!arm->is_string()) return std::nullopt;
    trial.arm = arm->get<std::string>();
  }
  if (const json::Json* saved = json::presentMember(o, "saved_at")) {
    trial.savedAt = wholePart(*saved);
    if (!trial.savedAt) return std::nullopt;
  }
  return trial;
}

}  // namespace korvel::app
