/*
 * Samples the process's memory figures by reading a bounded piece of the kernel's status text,
 * picking out four fields line by line and converting kB to bytes. Reading and parsing are
 * separate, so the parser also works on a text supplied by the caller. Failures never surface as
 * errors: an unreadable file becomes an empty text, which parses to the defaults.
 */
#include "native/draxo/stages/metrics/runtime_memory.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

#include "lib/text/number_text.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"

namespace korvel::core::stages {
namespace {

// /proc/self/status is a few kilobytes; anything beyond this is not read.
constexpr std::size_t kMaxStatusBytes = 65536;

// "VmData:\t   1234 kB" -> 1234 * 1024; "Threads:\t5" -> 5.
std::optional<std::uint64_t> fieldValue(std::string_view line, std::string_view name) {
  // The size test keeps line[name.size()] in range, and the colon test makes the match exact:
  // "VmDataX:" begins with VmData but has X where the colon must be.
  if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':') return std::nullopt;
  std::string_view value = text::trim(line.substr(name.size() + 1));
  std::uint64_t scale = 1;
  if (value.size() > 3 && value.substr(value.size() - 3) == " kB") {
    value = text::trim(value.substr(0, value.size() - 3));
    scale = 1024;
  }
  const auto number = text::wholeNumber(value);
  // Dividing the limit keeps the multiplication below from wrapping: with scale 1024 the largest
  // number accepted is 2^54 - 1.
  if (!number || *number > UINT64_MAX / scale) return std::nullopt;
  return *number * scale;
}

std::string readStatus() {
  std::ifstream in("/proc/self/status", std::ios::binary);
  if (!in) return {};
  std::string text(kMaxStatusBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // gcount() is the number of bytes really read; without this cut the text would keep its zero
  // padding.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace

json::Json RuntimeMemorySnapshot::toJson() const {
  json::Json out = json::Json::object();
  out["managed_bytes"] = managedBytes;
  out["heap_objects_bytes"] = heapObjectsBytes;
  out["heap_free_bytes"] = heapFreeBytes;
  out["heap_released_bytes"] = heapReleasedBytes;
  out["stack_bytes"] = stackBytes;
  out["memory_limit_bytes"] = memoryLimitBytes;
  out["gc_cycles"] = gcCycles;
  out["gc_cpu_seconds"] = gcCPUSeconds;
  out["gc_limiter_cycle"] = gcLimiterCycle;
  out["threads"] = threads;
  out["os_releases"] = osReleases;
  return out;
}

RuntimeMemorySnapshot runtimeMemoryFromStatus(std::string_view status) {
  RuntimeMemorySnapshot snap;
  for (std::string_view line : text::split(status.substr(0, std::min(status.size(), kMaxStatusBytes)), '\n')) {
    // A field that is missing or does not parse leaves the default in place; if a name repeats,
    // the last valid line wins.
    if (auto v = fieldValue(line, "VmData")) snap.managedBytes = *v;
    if (auto v = fieldValue(line, "RssAnon")) snap.heapObjectsBytes = *v;
    if (auto v = fieldValue(line, "VmStk")) snap.stackBytes = *v;
    // Clamped while still unsigned, because a larger count would not fit the signed field.
    if (auto v = fieldValue(line, "Threads")) snap.threads = static_cast<std::int64_t>(std::min<std::uint64_t>(*v, INT64_MAX));
  }
  // Raises a parsed "Threads: 0" to 1; a missing count already holds 1.
  snap.threads = std::max<std::int64_t>(snap.threads, 1);
  return snap;
}

RuntimeMemorySnapshot readRuntimeMemory() { return runtimeMemoryFromStatus(readStatus()); }

}  // namespace korvel::core::stages
