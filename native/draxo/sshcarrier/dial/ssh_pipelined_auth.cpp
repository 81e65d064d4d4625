/*
 * Keeps one process-wide flag, atomic because handshakes on different threads may read and set it;
 * only the test reset clears it.
 */
#include "native/draxo/sshcarrier/dial/ssh_pipelined_auth.h"

#include <atomic>

namespace korvel::core::draxo {
namespace {
std::atomic<bool> pipelinedAuthRefused{false};
}  // namespace

bool PipelinedAuthRefused() { return pipelinedAuthRefused.load(); }

namespace detail {
void setPipelinedAuthRefused() { pipelinedAuthRefused.store(true); }
void resetPipelinedAuthRefusedForTest() { pipelinedAuthRefused.store(false); }
}  // namespace detail

}  // namespace korvel::core::draxo
