#pragma once

// The per-application routes: handed to the running engine, or checked and kept for the
// next one. Every accepted text replaces the stored routes (the empty text clears them).

#include <string>

#include "native/draxo/capi/core_state.h"

namespace korvel::core::capi {

// "OK <engine answer>" or "OK stored (no tunnel yet)"; "ERR <engine error>", or without an
// engine "ERR app routes: <why>" for a text that is not a JSON object of texts.
std::string setAppRoutes(CoreState& state, const std::string& routes);

}  // namespace korvel::core::capi
