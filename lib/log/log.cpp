#include "lib/log/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace korvel::log {
namespace {

// Created on first use and never freed, so logging during static destruction still works.
struct Registry {
  std::mutex mutex;
  std::shared_ptr<Sink> sink = std::make_shared<StderrSink>();
  std::atomic<int> threshold{static_cast<int>(Level::Debug)};
};

Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

}  // namespace

std::string_view levelName(Level level) {
  switch (level) {
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
  }
  return "unknown";
}

std::optional<Level> levelNamed(std::string_view name) {
  for (const Level level : {Level::Debug, Level::Info, Level::Warning, Level::Error}) {
    if (levelName(level) == name) return level;
  }
  return std::nullopt;
}

std::string Line::formatted() const {
  if (tag.empty()) return text;
  std::string out;
  out.reserve(tag.size() + text.size() + 3);
  out += '[';
  out += tag;
  out += "] ";
  out += text;
  return out;
}

void StderrSink::write(const Line& line) {
  std::string out = line.formatted();
  out += '\n';
  std::lock_guard lock(_mutex);
  std::fwrite(out.data(), 1, out.size(), stderr);
}

std::shared_ptr<Sink> setSink(std::shared_ptr<Sink> sink) {
  if (!sink) sink = std::make_shared<StderrSink>();
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::swap(r.sink, sink);
  return sink;
}

std::shared_ptr<Sink> currentSink() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.sink;
}

void setThreshold(Level level) {
  registry().threshold.store(static_cast<int>(level), std::memory_order_relaxed);
}

Level threshold() {
  return static_cast<Level>(registry().threshold.load(std::memory_order_relaxed));
}

bool enabled(Level level) { return static_cast<int>(level) >= static_cast<int>(threshold()); }

void write(Level level, std::string_view tag, std::string_view text) {
  if (!enabled(level)) return;
  // The sink is written outside the registry's lock: a slow sink holds up no one else, and
  // a sink replaced meanwhile stays alive until this line is written.
  const std::shared_ptr<Sink> sink = currentSink();
  sink->write(Line{level, std::string(tag), std::string(text)});
}

}  // namespace korvel::log
