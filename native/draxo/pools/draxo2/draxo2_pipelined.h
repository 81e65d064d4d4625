#pragma once

// Pipelined SSH authentication on protocol 2 carriers. The hook that the pool library
// installs as the protocol 2 transport's ConfigureSSH when it loads asks for pipelining on
// a carrier whose settings ask for it, unless a node has refused pipelining before (on
// either protocol); a handshake that then fails, whatever the failure, switches protocol 2
// pipelining off for the life of the process.

#include "lib/runtime/error.h"
#include "lib/ssh/client.h"
#include "native/draxo/core/draxo2/carrier/dial_ssh.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"

namespace korvel::core::pools {

// A protocol 2 handshake with pipelined authentication failed: protocol 2 carriers no
// longer pipeline.
bool draxo2PipelinedRefused();

// The hook: nothing when the carrier does not ask for pipelining or it was refused before;
// else pipelining asked of the SSH client with the carrier's device key, and the outcome
// function that remembers a failed handshake.
draxo2::SSHHandshakeOutcome draxo2PipelinedHook(ssh::ClientSettings& settings, const draxo::SSHConfig& cfg);

// Stores the hook as the transport's ConfigureSSH; once per process, later calls do
// nothing. The pool library calls it from a static initialiser of its pool's file.
void installDraxo2PipelinedHook();

namespace detail {
// For tests: forgets a refusal.
void resetDraxo2PipelinedRefusedForTest();
}  // namespace detail

}  // namespace korvel::core::pools
