#pragma once

#include "lib/log/line.h"
#include "lib/log/sink.h"

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace korvel::log {

// The process-wide log: one current sink and one threshold, both replaceable at any time
// from any thread. A line below the threshold costs one atomic read.

// Installs a sink and answers the one it replaces; nullptr installs the default stderr sink.
std::shared_ptr<Sink> setSink(std::shared_ptr<Sink> sink);
std::shared_ptr<Sink> currentSink();

// Lines below the threshold are dropped before they reach the sink. Default: Debug (all),
// which tests rely on; a program sets its own at start (korvel_vpn: info).
void setThreshold(Level level);
Level threshold();
bool enabled(Level level);

// Hands the line to the current sink when its level passes the threshold.
void write(Level level, std::string_view tag, std::string_view text);

inline void debug(std::string_view tag, std::string_view text) { write(Level::Debug, tag, text); }
inline void info(std::string_view tag, std::string_view text) { write(Level::Info, tag, text); }
inline void warning(std::string_view tag, std::string_view text) { write(Level::Warning, tag, text); }
inline void error(std::string_view tag, std::string_view text) { write(Level::Error, tag, text); }

// For text that costs something to build: makeText runs only when the level is enabled.
//   log::write(Level::Debug, "KorvelTrace", [&] { return "dial " + host + " in " + ms; });
template <class MakeText>
  requires std::invocable<MakeText&> &&
           std::convertible_to<std::invoke_result_t<MakeText&>, std::string_view>
void write(Level level, std::string_view tag, MakeText&& makeText) {
  if (!enabled(level)) return;
  const auto text = makeText();
  write(level, tag, std::string_view(text));
}

}  // namespace korvel::log
