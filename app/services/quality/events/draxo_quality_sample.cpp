/*
 * Turns the tunnel engine's quality replies into samples and a series of samples into the
 * properties of one quality event. A reply is decoded from text, then parsed into a
 * DraxoQualitySample whose counters are non-negative running totals. qualityWindowProps later
 * compares each sample with the one before it, starting from a base sample, and adds up the
 * differences. Readings of a wrong type mostly become 0 or absent, while an unusable last error
 * makes parse throw. Sums saturate instead of overflowing, which relies on each counter having
 * passed through _int.
 */
#include "app/services/quality/events/draxo_quality_sample.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "lib/json/reader.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

using tunnel_quality::_int;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// Saturating sum of two non-negative counters.
std::int64_t addCount(std::int64_t a, std::int64_t b) { return a > kInt64Max - b ? kInt64Max : a + b; }

// The pointer leads into the given object and is valid only as long as that object lives
// unchanged. Null stands for a missing key and for a value that is no object at all.
const json::Json* member(const json::Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A missing counter and a counter of 0 can't be told apart afterwards; both read as 0.
std::int64_t intAt(const json::Json& object, const char* key) {
  const json::Json* value = member(object, key);
  return value ? _int(*value) : 0;
}

// A JSON text inside the reply decoded into an object; none for anything else.
std::optional<json::Json> documentAt(const json::Json& reply, const char* key) {
  const json::Json* value = member(reply, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const std::string& text = value->get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  // The text is read with a size limit, and a valid JSON text that is no object, such as a list,
  // is refused as well.
  std::optional<json::Json> parsed = json::readBounded(text, DraxoQualitySample::kMaxDocumentChars);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

// A carrier's round-trip and jitter values: rtt when at least 1, else srtt, kept above 0;
// the distance of the two when both are above 0.
void addRoundTrip(const json::Json& entry, std::vector<std::int64_t>& rtts, std::vector<std::int64_t>& jitters) {
  const std::int64_t rtt = intAt(entry, "rtt_ms");
  const std::int64_t srtt = intAt(entry, "srtt_ms");
  const std::int64_t sample = rtt >= 1 ? rtt : srtt;
  if (sample > 0) rtts.push_back(sample);
  // With rtt 50 and srtt 42 the sample is 50 and the jitter 8; with rtt 0 and srtt 42 the sample
  // is 42 and no jitter is added, as there is nothing to compare.
  if (rtt > 0 && srtt > 0) jitters.push_back(rtt > srtt ? rtt - srtt : srtt - rtt);
}

const json::Json* listAt(const json::Json& object, const char* key) {
  const json::Json* value = member(object, key);
  return value && value->is_array() ? value : nullptr;
}

const json::Json* objectAt(const json::Json& object, const char* key) {
  const json::Json* value = member(object, key);
  return value && value->is_object() ? value : nullptr;
}

// A stage time: an integer from 0 to the bound, else absent.
std::optional<std::int64_t> stageMs(const json::Json& stages, const char* key) {
  const json::Json* value = member(stages, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) {
    const std::uint64_t v = value->get<std::uint64_t>();
    // Compared as unsigned before the cast, because a value above the signed range would turn
    // negative and slip under the bound. A value out of range is dropped here, not clamped.
    if (v <= static_cast<std::uint64_t>(DraxoQualitySample::kMaxStageMs)) return static_cast<std::int64_t>(v);
    return std::nullopt;
  }
  if (value->is_number_integer()) {
    const std::int64_t v = value->get<std::int64_t>();
    if (v >= 0 && v <= DraxoQualitySample::kMaxStageMs) return v;
  }
  return std::nullopt;
}

// Expects an integer, which the caller checks. Unlike stageMs it clamps: -2 gives 0 and a count
// above kMaxCarriers gives kMaxCarriers.
std::int64_t clampedCarriers(const json::Json& value) {
  if (value.is_number_unsigned()) {
    const std::uint64_t v = value.get<std::uint64_t>();
    return v > static_cast<std::uint64_t>(DraxoQualitySample::kMaxCarriers) ? DraxoQualitySample::kMaxCarriers
                                                                           : static_cast<std::int64_t>(v);
  }
  return std::clamp<std::int64_t>(value.get<std::int64_t>(), 0, DraxoQualitySample::kMaxCarriers);
}

double roundTo2(double value) { return std::round(value * 100.0) / 100.0; }

}  // namespace

namespace tunnel_quality {

// Makes a non-negative counter of any JSON value: -3 gives 0, 2.5 gives 3, and text, booleans and
// null give 0. The additions and differences in this code build on that range.
std::int64_t _int(const json::Json& value) {
  if (value.is_number_unsigned()) {
    const std::uint64_t v = value.get<std::uint64_t>();
    return v > static_cast<std::uint64_t>(kInt64Max) ? kInt64Max : static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) return std::max<std::int64_t>(value.get<std::int64_t>(), 0);
  if (value.is_number_float()) {
    const double v = value.get<double>();
    if (!std::isfinite(v) || v < 0) return 0;
    const double rounded = std::round(v);  // halves away from zero
    // Converting a double beyond the 64-bit range is undefined, so the limit sits a little below
    // 2^63 (about 9.22e18) and anything from there on saturates.
    if (rounded >= 9.2e18) return kInt64Max;
    return static_cast<std::int64_t>(rounded);
  }
  return 0;
}

// Nearest-rank percentile, so the result is a value that was really measured. For 10, 20, 30, 40
// the 50th has rank ceil(2.0) = 2 and gives 20, the 95th has rank ceil(3.8) = 4 and gives 40. The
// list is taken by value because it gets sorted.
std::optional<std::int64_t> percentile(std::vector<std::int64_t> values, double p) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const double n = static_cast<double>(values.size());
  long long rank = static_cast<long long>(std::ceil(p / 100.0 * n));
  // Keeps the index inside the list, for example when p is 0 and the rank comes out as 0.
  rank = std::clamp<long long>(rank, 1, static_cast<long long>(values.size()));
  return values[static_cast<std::size_t>(rank - 1)];
}

}  // namespace tunnel_quality

std::int64_t roundToMiB(std::int64_t bytes) {
  if (bytes <= 0) return 0;
  // Adds half a MiB, then clears the low 20 bits, which rounds to the nearest MiB: 500000 gives 0,
  // 600000 gives 1048576. The saturating sum keeps a huge count from wrapping to a negative one.
  const std::int64_t lifted = addCount(bytes, 524288);
  return lifted & ~static_cast<std::int64_t>(0xFFFFF);
}

// Reduces free error text to a few fixed codes. A number after a known marker decides first; the
// words are searched only when there is none, so "draxo error 12: network" is "idle_timeout".
std::optional<std::string> draxoLastErrorCode(std::optional<std::string_view> raw) {
  const std::string text = text::trimmedAsciiLower(raw.value_or(std::string_view()));
  if (text.empty() || text == "unknown" || text == "none") return std::nullopt;

  // The first "draxo error N" or "protocol_N" in the text decides.
  std::optional<std::size_t> numberAt;
  for (const std::string_view marker : {std::string_view("draxo error "), std::string_view("protocol_")}) {
    std::size_t from = 0;
    while ((from = text.find(marker, from)) != std::string::npos) {
      const std::size_t digits = from + marker.size();
      if (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        // Keeps the position nearest to the start over both markers, so in "protocol_12 after
        // draxo error 8" the 12 decides.
        if (!numberAt || digits < *numberAt) numberAt = digits;
        break;
      }
      // A marker without a digit behind it is passed over and the search goes on: "draxo error in
      // draxo error 7" still finds the 7.
      from += 1;
    }
  }
  if (numberAt) {
    std::int64_t number = 0;
    for (std::size_t i = *numberAt; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      const int digit = text[i] - '0';
      // Tested before the multiplication, because a signed overflow can't be detected afterwards.
      // Callers must expect the exception; parseText turns it into an absent sample.
      if (number > (kInt64Max - digit) / 10) throw DraxoQualityReplyError("error number out of range");
      number = number * 10 + digit;
    }
    switch (number) {
      case 0:
      case 14:
        return "server_close";
      case 4:
      case 5:
      case 6:
        return "auth";
      case 7:
        return "limit_exceeded";
      case 8:
      case 9:
      case 10:
      case 11:
        return "network";
      case 12:
        return "idle_timeout";
      default:
        return "other";
    }
  }
  const auto has = [&text](std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(), [&text](std::string_view part) {
      return text.find(part) != std::string::npos;
    });
  };
  // The order of these tests matters, as later groups have shorter words that earlier texts
  // contain too. "idle timeout" also has "timeout", and "draxo_retry_network:closed" also has
  // "draxo_retry_network"; tested in another order, both would end up as "network".
  if (has({"limit exceeded"})) return "limit_exceeded";
  if (has({"idle timeout"})) return "idle_timeout";
  if (has({"authoriz", "access revoked", "policy denied"})) return "auth";
  if (has({"draxo_retry_network:closed", "draining", "closed by", "eof"})) return "server_close";
  if (has({"draxo_retry_network", "timeout", "network", "unreachable", "socket", "reset", "refused"})) return "network";
  return "other";
}

// A reply that is not text passes through unchanged. Text that is empty, too long or no JSON
// object becomes null, which parse then rejects as no sample.
json::Json decodeDraxoQualityReply(const json::Json& reply) {
  if (!reply.is_string()) return reply;
  const std::string& text = reply.get_ref<const std::string&>();
  if (text.empty()) return nullptr;
  std::optional<json::Json> parsed = json::readBounded(text, DraxoQualitySample::kMaxReplyChars);
  if (!parsed || !parsed->is_object()) return nullptr;
  return std::move(*parsed);
}

std::optional<DraxoQualitySample> DraxoQualitySample::parse(const json::Json& reply, time::WallTime at) {
  if (!reply.is_object()) return std::nullopt;
  const std::optional<json::Json> metrics = documentAt(reply, "metrics");
  std::optional<json::Json> stages = documentAt(reply, "stages");
  // The "connect" part of the metrics serves only when the reply has no usable stages document of
  // its own.
  if (!stages && metrics) {
    if (const json::Json* connect = objectAt(*metrics, "connect")) stages = *connect;
  }
  if (!metrics && !stages) return std::nullopt;

  DraxoQualitySample sample;
  sample.at = at;
  std::vector<std::int64_t> rtts;
  std::vector<std::int64_t> jitters;
  // Stands in for missing metrics, so the lookups below need no further checks. It has to be a
  // named variable, since doc refers to it to the end of the method.
  const json::Json empty = json::Json::object();
  const json::Json& doc = metrics ? *metrics : empty;

  bool poolCarriers = false;
  if (const json::Json* pool = objectAt(doc, "pool")) {
    sample.stallCount = intAt(*pool, "stall_count");
    sample.stallMaxMs = intAt(*pool, "stall_max_ms");
    sample.rehomedFlows = intAt(*pool, "rehomed_flows");
    if (const json::Json* carriers = listAt(*pool, "carriers")) {
      // Set by any entry in the list. Round trips are then taken from the pool alone and those of
      // the sessions are ignored, so the same link isn't measured twice.
      poolCarriers = !carriers->empty();
      for (const json::Json& carrier : *carriers) {
        if (!carrier.is_object()) continue;
        addRoundTrip(carrier, rtts, jitters);
        const json::Json* stalled = member(carrier, "stalled");
        // stall_ms counts only while the carrier says it is stalled now; the longest of them is
        // kept, not the sum.
        if (stalled && stalled->is_boolean() && stalled->get<bool>()) {
          sample.longestStallMs = std::max(sample.longestStallMs, intAt(carrier, "stall_ms"));
        }
        sample.kernelRetrans = addCount(sample.kernelRetrans, intAt(carrier, "kernel_retrans"));
        if (intAt(carrier, "kernel_rtt_ms") >= 1) sample.kernelRttSeen = true;
      }
    }
  }
  if (const json::Json* sessions = listAt(doc, "sessions")) {
    for (const json::Json& session : *sessions) {
      if (!session.is_object()) continue;
      sample.rxBytes = addCount(sample.rxBytes, intAt(session, "wire_received_bytes"));
      sample.txBytes = addCount(sample.txBytes, intAt(session, "wire_sent_bytes"));
      if (!poolCarriers) addRoundTrip(session, rtts, jitters);
    }
  }
  if (const json::Json* transport = objectAt(doc, "transport")) sample.retransmits = intAt(*transport, "tcp_retransmits");
  if (const json::Json* v2 = objectAt(doc, "draxo2")) {
    // Added to what the transport and pool parts gave, not put in their place, so a reply with
    // both has both counted; carrier losses go into rehomedFlows.
    sample.retransmits = addCount(sample.retransmits, intAt(*v2, "retransmits"));
    sample.rehomedFlows = addCount(sample.rehomedFlows, intAt(*v2, "carrier_losses"));
    if (const json::Json* carriers = listAt(*v2, "carriers")) {
      for (const json::Json& carrier : *carriers) {
        if (!carrier.is_object()) continue;
        const std::int64_t srtt = intAt(carrier, "srtt_ms");
        if (srtt > 0) rtts.push_back(srtt);
        jitters.push_back(intAt(carrier, "rttvar_ms"));
        sample.rxBytes = addCount(sample.rxBytes, intAt(carrier, "received"));
        sample.txBytes = addCount(sample.txBytes, intAt(carrier, "sent"));
        sample.stallCount = addCount(sample.stallCount, intAt(carrier, "stalls"));
        sample.longestStallMs = std::max(sample.longestStallMs, intAt(carrier, "stalled_ms"));
      }
    }
  }
  if (stages) {
    // Pairs of the key read and the name reported: connected_ms is reported as first_byte_ms, the
    // other two keep their names.
    static constexpr std::pair<const char*, const char*> kStages[] = {
        {"connected_ms", "first_byte_ms"}, {"first_flow_ms", "first_flow_ms"}, {"first_dns_ms", "first_dns_ms"}};
    for (const auto& [key, name] : kStages) {
      if (std::optional<std::int64_t> ms = stageMs(*stages, key)) sample.stages[name] = *ms;
    }
  }

  // Only an explicit false changes the flag; a missing or non-boolean value leaves the default.
  if (const json::Json* live = member(reply, "live"); live && live->is_boolean() && !live->get<bool>()) {
    sample.live = false;
  }
  if (const json::Json* generation = member(reply, "tunnel_generation"); generation && generation->is_string()) {
    sample.tunnelGeneration = generation->get<std::string>();
  }
  // Without a count in the reply, the number of round trips found stands in for it. That has to be
  // read before the list is shortened and moved away below.
  const json::Json* carriers = member(reply, "carriers");
  sample.carriers = carriers && carriers->is_number_integer() ? clampedCarriers(*carriers)
                                                              : std::min<std::int64_t>(static_cast<std::int64_t>(rtts.size()), kMaxCarriers);
  if (const json::Json* drops = member(reply, "link_drops")) sample.linkDrops = _int(*drops);
  if (const json::Json* error = member(reply, "last_error")) {
    if (error->is_string()) {
      sample.lastErrorCode = draxoLastErrorCode(error->get_ref<const std::string&>());
    } else if (!error->is_null()) {
      // A missing or null last_error means no error, but any other type rejects the whole reply,
      // in contrast to the lenient counters above.
      throw DraxoQualityReplyError("last_error is neither text nor null");
    }
  }
  if (const json::Json* battery = member(reply, "battery_opt_on"); battery && battery->is_boolean()) {
    sample.batteryOptOn = battery->get<bool>();
  }
  // The first kMaxRttSamples values are kept, so a reply with very many carriers can't make the
  // stored samples grow without limit.
  if (rtts.size() > kMaxRttSamples) rtts.resize(kMaxRttSamples);
  if (jitters.size() > kMaxRttSamples) jitters.resize(kMaxRttSamples);
  sample.rttMs = std::move(rtts);
  sample.jitterMs = std::move(jitters);
  return sample;
}

std::optional<DraxoQualitySample> DraxoQualitySample::parseText(std::string_view text, time::WallTime at) {
  try {
    return parse(decodeDraxoQualityReply(json::Json(std::string(text))), at);
  } catch (const DraxoQualityReplyError&) {
    return std::nullopt;
  }
}

// Expects the samples in time order, with base as the last one before the window. Base gives the
// starting totals, while its round trips and jitters are not counted.
json::Json qualityWindowProps(const DraxoQualitySample& base, bool final, const std::vector<DraxoQualitySample>& samples) {
  std::int64_t rx = 0, tx = 0, linkDrops = 0, stalls = 0, retrans = 0, kernelRetrans = 0, stallMax = 0;
  bool comparable = true;
  bool kernelRttSeen = false;
  std::vector<std::int64_t> rtts;
  std::vector<std::int64_t> jitters;
  // After a restart the totals begin at 0 again, so the later value is itself the growth. For 100,
  // 160, then a restart and 30, the sum is 60 + 30 = 90. A total that falls without a restart adds
  // 0.
  const auto delta = [](bool restart, std::int64_t later, std::int64_t earlier) {
    if (restart) return later;
    return later > earlier ? later - earlier : std::int64_t{0};
  };
  const DraxoQualitySample* previous = &base;
  for (const DraxoQualitySample& sample : samples) {
    const DraxoQualitySample& earlier = *previous;
    const bool restart = sample.restartedSince(earlier);
    if (!restart) {
      // A falling total, a changed carrier count or moved flows mean that the totals no longer
      // cover the same carriers. The ratios and byte counts are then left out for the whole
      // window, even if only one step was affected. An earlier count of 0 is not taken as a
      // change.
      if (sample.rxBytes < earlier.rxBytes || sample.txBytes < earlier.txBytes ||
          sample.stallCount < earlier.stallCount || sample.kernelRetrans < earlier.kernelRetrans ||
          (earlier.carriers > 0 && sample.carriers != earlier.carriers) || sample.rehomedFlows > earlier.rehomedFlows) {
        comparable = false;
      }
    }
    rx = addCount(rx, delta(restart, sample.rxBytes, earlier.rxBytes));
    tx = addCount(tx, delta(restart, sample.txBytes, earlier.txBytes));
    linkDrops = addCount(linkDrops, delta(restart, sample.linkDrops, earlier.linkDrops));
    stalls = addCount(stalls, delta(restart, sample.stallCount, earlier.stallCount));
    retrans = addCount(retrans, delta(restart, sample.retransmits, earlier.retransmits));
    kernelRetrans = addCount(kernelRetrans, delta(restart, sample.kernelRetrans, earlier.kernelRetrans));
    const bool addedStalls = restart ? sample.stallCount > 0 : sample.stallCount > earlier.stallCount;
    // stallMaxMs is a running maximum, so it belongs to this window only if it grew along with the
    // stall count, or after a restart. If it stays at 800 while a stall is added, the new stall
    // was no longer than 800 and its length is unknown.
    if (addedStalls && (restart || sample.stallMaxMs > earlier.stallMaxMs)) stallMax = std::max(stallMax, sample.stallMaxMs);
    stallMax = std::max(stallMax, sample.longestStallMs);
    if (sample.kernelRttSeen) kernelRttSeen = true;
    rtts.insert(rtts.end(), sample.rttMs.begin(), sample.rttMs.end());
    jitters.insert(jitters.end(), sample.jitterMs.begin(), sample.jitterMs.end());
    previous = &sample;
  }

  json::Json props = json::Json::object();
  if (std::optional<std::int64_t> p50 = tunnel_quality::percentile(rtts, 50)) props["rtt_p50_ms"] = *p50;
  if (std::optional<std::int64_t> p95 = tunnel_quality::percentile(rtts, 95)) props["rtt_p95_ms"] = *p95;
  if (!jitters.empty()) {
    // Summed as long double, since large 64-bit values could overflow an integer sum. The mean is
    // rounded: 3 and 4 give 4.
    long double sum = 0;
    for (const std::int64_t j : jitters) sum += static_cast<long double>(j);
    props["jitter_ms"] = static_cast<std::int64_t>(std::llround(sum / static_cast<long double>(jitters.size())));
  }
  // Estimates packets at 1400 bytes each. Below 100 of them, or 140000 bytes, a percentage would
  // say little and is left out. With 280000 bytes and 5 retransmits it is 5 of 200, so 2.5; the
  // result is capped at 100.
  const double packets = (static_cast<double>(tx) + static_cast<double>(rx)) / 1400.0;
  if (comparable && packets >= 100) {
    props["retrans_pct"] = roundTo2(std::min(100.0, static_cast<double>(retrans) * 100.0 / packets));
  }
  if (comparable && kernelRttSeen && static_cast<double>(tx) / 1448.0 >= 100) {
    props["loss_pct"] = roundTo2(std::min(100.0, static_cast<double>(kernelRetrans) * 100.0 / static_cast<double>(tx)));
  }
  props["stalls"] = stalls;
  props["stall_max_ms"] = stallMax;
  props["link_drops"] = linkDrops;
  // The latest count, not a sum; an empty window falls back to the base sample.
  props["carriers"] = samples.empty() ? base.carriers : samples.back().carriers;
  // Byte totals go only into the final event, rounded to whole MiB, and only when no step made the
  // counters incomparable.
  if (final && comparable) {
    props["rx_bytes"] = roundToMiB(rx);
    props["tx_bytes"] = roundToMiB(tx);
  }
  const time::WallTime last = samples.empty() ? base.at : samples.back().at;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(last - base.at).count();
  // Never negative, even when the clock was set back within the window; an empty window lasts 0
  // seconds.
  props["window_sec"] = std::max<std::int64_t>(seconds, 0);
  props["final"] = final;
  return props;
}

}  // namespace korvel::app
