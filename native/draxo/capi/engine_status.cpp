/*
 * Answers each status question from a single controller snapshot, so that the engine and flags
 * used in one reply belong together. Every reader has an answer for the case without an engine.
 */
#include "native/draxo/capi/engine_status.h"

#include "lib/json/json.h"
#include "lib/json/writer.h"
#include "native/draxo/quality/reply.h"

namespace korvel::core::capi {

int engineState(CoreState& state) {
  auto view = state.runtime.Snapshot();
  // Tested before the engine, so a start in flight reads as 1 even while the snapshot has no
  // engine yet.
  if (view.starting) return 1;
  if (!view.current) return 0;
  return view.current->State();
}

int engineRunning(CoreState& state) { return state.runtime.Snapshot().running ? 1 : 0; }

std::string statusReply(CoreState& state) {
  auto view = state.runtime.Snapshot();
  json::Json reply = json::Json::object();
  reply["error"] = view.current ? view.current->LastError().message() : std::string();
  reply["running"] = view.running;
  // An error message may hold bytes that are not valid UTF-8; they are replaced so that they do
  // not cost the whole reply.
  json::Result<std::string> text = json::writeCompact(reply, json::Utf8Policy::ReplaceInvalid);
  return text ? *text : std::string(kStatusFallback);
}

std::string qualityReply(CoreState& state) {
  // The engine's current tunnel is the source: its carriers, link drops, last error,
  // connect stages and metrics document.
  auto view = state.runtime.Snapshot();
  return view.current ? view.current->QualityMetrics() : quality::Reply(nullptr);
}

std::string appRoutesStatus(CoreState& state) {
  auto view = state.runtime.Snapshot();
  return view.current ? view.current->AppRoutesStatus() : std::string("off");
}

}  // namespace korvel::core::capi
