/*
 * Stores a pool's session callback in a cancel token under one file-local key; a token without one
 * yields an empty function, so test before calling.
 */
#include "native/draxo/pools/late_sink.h"

namespace korvel::core::pools {
namespace {

const runtime::ContextKey<LateSessionSink> kLateSinkKey("draxo.late_session_sink");

}  // namespace

runtime::CancelToken withLateSink(const runtime::CancelToken& ctx, LateSessionSink sink) {
  return ctx.withValue(kLateSinkKey, std::move(sink));
}

LateSessionSink lateSink(const runtime::CancelToken& ctx) {
  const LateSessionSink* sink = ctx.value(kLateSinkKey);
  return sink ? *sink : LateSessionSink{};
}

}  // namespace korvel::core::pools
