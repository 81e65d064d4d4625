/*
 * Reads a quality reply into one flat sample, leaving defaults where members are missing.
 * parseText bounds and parses the text and hands the document to parse, which fills the outer
 * fields first and then adds up the sessions and reads the pool from the nested metrics. Unusable
 * metrics therefore still give a sample, with its traffic, round-trip and stall fields at their
 * defaults.
 */
#include "app/services/quality/draxo_quality_sample.h"

#include "lib/json/reader.h"

namespace korvel::app {

namespace {

// Gives 0 for a missing member, a value that is no number or an `object` that is none, so callers
// can add the result without checks. A fraction is cut: 12.9 reads as 12.
std::int64_t intOf(const json::Json& object, const char* key) {
  if (!object.is_object()) return 0;
  const auto it = object.find(key);
  if (it == object.end()) return 0;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_unsigned()) {
    const std::uint64_t value = it->get<std::uint64_t>();
    return value > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(value);
  }
  if (it->is_number_float()) return static_cast<std::int64_t>(it->get<double>());
  return 0;
}

// Metrics may be nested as an object or as JSON text; the text is held to the same length limit as
// a whole reply and must itself parse to an object.
std::optional<json::Json> metricsOf(const json::Json& reply) {
  const auto it = reply.find("metrics");
  if (it == reply.end()) return std::nullopt;
  if (it->is_object()) return *it;
  if (!it->is_string()) return std::nullopt;
  const std::string& text = it->get_ref<const std::string&>();
  if (text.empty() || text.size() > DraxoQualitySample::kMaxReplyChars) return std::nullopt;
  json::Result<json::Json> parsed = json::parseStrict(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(*parsed);
}

}  // namespace

std::optional<DraxoQualitySample> DraxoQualitySample::parse(const json::Json& reply, time::WallTime at) {
  if (!reply.is_object()) return std::nullopt;
  DraxoQualitySample sample;
  sample.at = at;
  if (const auto live = reply.find("live"); live != reply.end() && live->is_boolean()) sample.live = live->get<bool>();
  sample.carriers = std::max<std::int64_t>(intOf(reply, "carriers"), 0);
  if (const auto error = reply.find("last_error"); error != reply.end() && error->is_string()) {
    const std::string& text = error->get_ref<const std::string&>();
    // "timeout: no reply" gives "timeout", and a text without a separator is taken whole. A text
    // that starts with a separator gives an empty code, which leaves the field unset.
    const std::string code = text.substr(0, text.find_first_of(" :"));
    if (!code.empty()) sample.lastErrorCode = code;
  }
  if (const auto gen = reply.find("tunnel_generation"); gen != reply.end()) {
    if (gen->is_string()) sample.tunnelGeneration = gen->get<std::string>();
    // A number is kept as its text, so 7 and "7" are the same instance to restartedSince.
    if (gen->is_number_integer() || gen->is_number_unsigned()) sample.tunnelGeneration = gen->dump();
  }
  const std::optional<json::Json> metrics = metricsOf(reply);
  if (!metrics) return sample;
  if (const auto sessions = metrics->find("sessions"); sessions != metrics->end() && sessions->is_array()) {
    for (const json::Json& session : *sessions) {
      // The received counter's presence picks the names for both directions, so one session never
      // mixes wire and plain counters. Negative counts add 0.
      const bool wire = session.is_object() && session.contains("wire_received_bytes");
      sample.rxBytes += std::max<std::int64_t>(intOf(session, wire ? "wire_received_bytes" : "rx_bytes"), 0);
      sample.txBytes += std::max<std::int64_t>(intOf(session, wire ? "wire_sent_bytes" : "tx_bytes"), 0);
      // intOf alone would turn a missing member into a round trip of 0, hence the contains test.
      if (session.is_object() && session.contains("rtt_ms")) sample.rttMs.push_back(intOf(session, "rtt_ms"));
    }
  }
  if (const auto pool = metrics->find("pool"); pool != metrics->end() && pool->is_object()) {
    sample.longestStallMs = std::max<std::int64_t>(intOf(*pool, "stall_ms"), 0);
    // The pool's round trip is only a fallback for when no session supplied one.
    if (sample.rttMs.empty() && pool->contains("rtt_ms")) sample.rttMs.push_back(intOf(*pool, "rtt_ms"));
  }
  return sample;
}

std::optional<DraxoQualitySample> DraxoQualitySample::parseText(std::string_view text, time::WallTime at) {
  if (text.empty() || text.size() > kMaxReplyChars) return std::nullopt;
  json::Result<json::Json> parsed = json::parseStrict(text);
  if (!parsed) return std::nullopt;
  return parse(*parsed, at);
}

}  // namespace korvel::app
