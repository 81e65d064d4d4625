#pragma once

namespace korvel::core::draxo {

// Process-wide: true once a handshake that asked for pipelined authentication failed, so
// that later handshakes go the ordinary way (the core reports it in its diagnostics).
bool PipelinedAuthRefused();

namespace detail {
void setPipelinedAuthRefused();
// For tests: forgets the refusal.
void resetPipelinedAuthRefusedForTest();
}  // namespace detail

}  // namespace korvel::core::draxo
