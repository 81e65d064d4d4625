/*
 * Converts a network's record to and from JSON and keeps it in one file per key. Reading is all or
 * nothing: one invalid member rejects the whole record, so the caller starts from an empty one
 * instead of a half-filled one. Writing encodes first, replaces the file next and prunes last, so
 * a failed encode or replace removes no other network's file.
 */
#include "native/draxo/pools/policy/policy_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "lib/crypto/random_source.h"
#include "lib/files/bounded_read.h"
#include "lib/files/durable_replace.h"
#include "lib/json/json.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::core::pools {
namespace {

namespace fs = std::filesystem;
using json::Json;

// An optional signed member: absent or null reads as 0, another type as invalid.
bool optionalSigned(const Json& object, std::string_view key, std::int64_t& out) {
  // Zero matches the defaults of Updated, FastAt and At, so a missing time reads the same as one
  // never set.
  const Json* value = json::presentMember(object, key);
  if (value == nullptr) {
    out = 0;
    return true;
  }
  const auto read = json::integerValue(*value);
  if (!read) return false;
  out = *read;
  return true;
}

bool validScore(double score) { return std::isfinite(score) && score >= 0; }

// Appends to out as it goes, so out may be partly filled when it returns false; decodePolicyNet
// then discards the whole record.
bool decodeSamples(const Json& list, std::vector<policySample>& out) {
  if (list.is_null()) return true;
  // A list longer than record would keep is refused, not trimmed.
  if (!list.is_array() || list.size() > policyKeep) return false;
  for (const Json& item : list) {
    const Json* score = json::presentMember(item, "s");
    if (score == nullptr || !score->is_number()) return false;
    policySample sample;
    sample.Score = score->get<double>();
    // Applies the same bounds as record, so a file cannot bring in a score that record would have
    // ignored.
    if (!validScore(sample.Score) || !optionalSigned(item, "t", sample.At)) return false;
    out.push_back(sample);
  }
  return true;
}

bool decodeClass(const Json& object, policyClass& out) {
  // A null class, or one without its sample lists, is valid and leaves both modes empty.
  if (object.is_null()) return true;
  const Json* samples = json::presentMember(object, "e");
  if (samples == nullptr) return true;
  // The position in the array is the mode, so exactly two lists are required; a shorter or longer
  // array could not be matched to modes.
  if (!samples->is_array() || samples->size() != out.Samples.size()) return false;
  for (std::size_t mode = 0; mode < out.Samples.size(); ++mode) {
    if (!decodeSamples((*samples)[mode], out.Samples[mode])) return false;
  }
  return true;
}

Json encodeSamples(const std::vector<policySample>& samples) {
  Json list = Json::array();
  for (const policySample& sample : samples) {
    Json item = Json::object();
    item["s"] = sample.Score;
    item["t"] = sample.At;
    list.push_back(std::move(item));
  }
  return list;
}

}  // namespace

std::string policyFileName(std::string_view key) { return std::string(policyFilePrefix) + std::string(key) + ".json"; }

std::optional<std::string> encodePolicyNet(const policyNet& net) {
  Json object = Json::object();
  object["k"] = net.Key;
  object["u"] = net.Updated;
  // Zero means no fast mark and is left out; decoding turns the absent member back into 0.
  if (net.FastAt != 0) object["f"] = net.FastAt;
  object["c"] = net.Choice;
  Json classes = Json::array();
  for (const policyClass& cls : net.Class) {
    Json lists = Json::array();
    for (const auto& samples : cls.Samples) lists.push_back(encodeSamples(samples));
    Json item = Json::object();
    item["e"] = std::move(lists);
    classes.push_back(std::move(item));
  }
  object["g"] = std::move(classes);
  // Text that is not valid UTF-8, which could only come from the key, makes the encoding fail
  // instead of being altered.
  auto text = json::writeCompact(object, json::Utf8Policy::RefuseInvalid);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::optional<policyNet> decodePolicyNet(std::string_view text, std::string_view key) {
  const std::optional<Json> document = json::readBounded(text, policyFileMaxBytes);
  if (!document || !document->is_object()) return std::nullopt;
  policyNet net;
  // The key inside must match the one asked for, so a file copied or renamed to another network's
  // name is not taken as that network's record.
  if (!json::isText(json::presentMember(*document, "k"), key)) return std::nullopt;
  net.Key = std::string(key);
  if (!optionalSigned(*document, "u", net.Updated) || !optionalSigned(*document, "f", net.FastAt)) return std::nullopt;
  const Json* choice = json::presentMember(*document, "c");
  if (choice == nullptr) return std::nullopt;
  const auto chosen = json::integerValue(*choice);
  // Only -1, 0 and 1 pass, checked before the narrowing to int; chooseMode later uses the value as
  // an index.
  if (!chosen || *chosen < -1 || *chosen > 1) return std::nullopt;
  net.Choice = static_cast<int>(*chosen);
  // Without this member the record is still valid and simply holds no samples.
  if (const Json* classes = json::presentMember(*document, "g")) {
    if (!classes->is_array() || classes->size() != net.Class.size()) return std::nullopt;
    for (std::size_t cls = 0; cls < net.Class.size(); ++cls) {
      if (!decodeClass((*classes)[cls], net.Class[cls])) return std::nullopt;
    }
  }
  return net;
}

std::optional<policyNet> readPolicyFile(const fs::path& dir, const std::string& key) {
  const files::BoundedRead read = files::readFileBounded(dir / policyFileName(key), policyFileMaxBytes);
  // Any failed read, a file not yet there included, gives no record, and the policy then starts an
  // empty one.
  if (read.status != files::BoundedReadStatus::ok) return std::nullopt;
  return decodePolicyNet(read.bytes, key);
}

bool writePolicyFile(const fs::path& dir, const policyNet& net) {
  const std::optional<std::string> text = encodePolicyNet(net);
  if (!text) return false;
  // The leading dot keeps the temporary file from matching the prefix that prunePolicyFiles looks
  // for, and the random number makes it unlikely that two writers share a name.
  const std::string temporary = "." + std::string(policyFilePrefix) +
                                std::to_string(crypto::defaultRandomSource().uniform(std::numeric_limits<std::uint32_t>::max()));
  files::ReplaceOptions options;
  options.mode = files::kOwnerOnly;
  options.temporary = dir / temporary;
  // replaceFile yields a true value on failure, hence the inverted result.
  if (files::replaceFile(dir / policyFileName(net.Key), *text, options)) return false;
  // Pruning follows the replace, so the file just written carries a new modification time and
  // ranks among the newest.
  prunePolicyFiles(dir, policyMaxNetworks);
  return true;
}

void prunePolicyFiles(const fs::path& dir, std::size_t keep) {
  std::vector<std::pair<fs::file_time_type, fs::path>> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!it->path().filename().string().starts_with(policyFilePrefix)) continue;
    std::error_code timeError;
    const fs::file_time_type modified = it->last_write_time(timeError);
    // A file whose time cannot be read is neither counted nor removed.
    if (timeError) continue;
    found.emplace_back(modified, it->path());
  }
  // A folder that cannot be listed (to the end) keeps its files.
  if (ec) return;
  if (found.size() <= keep) return;
  // Newest first, so that everything from index keep onwards is surplus: with 34 files and keep
  // 32, the last two go.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = keep; i < found.size(); ++i) {
    // The error is dropped, so one file that cannot be removed does not stop the rest; the next
    // write prunes again.
    std::error_code removeError;
    fs::remove(found[i].second, removeError);
  }
}

}  // namespace korvel::core::pools
