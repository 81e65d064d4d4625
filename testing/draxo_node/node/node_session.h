#pragma once

// The node side of one protocol 1 session, over the carrier sshd gives the subsystem.

#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/runtime.h"
#include "testing/draxo_node/node/node_settings.h"

#include <asio/awaitable.hpp>

#include <memory>

namespace korvel::testing::draxo_node {

// Serves one session: answers the client's Hello with the node's selection (or with a
// SessionError), takes its Ready, then answers pings, grants credit as it consumes the
// client's data, opens TCP and UDP flows to their destinations, serves the DNS service
// (forwarding to the settings' resolver) and ICMP echo (answered by the node itself), and
// shows the settings' faults. Ends when the carrier ends or a fault or a protocol
// violation of the client ends the session; answers why (end of stream for a client that
// simply went away). Everything of the session runs on `rt`, which must have one thread.
asio::awaitable<runtime::Error> serveNodeSession(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> carrier,
                                                 NodeSettings settings);

// The sessions one node process keeps by id so that a later channel can resume them. Only
// a node that serves every channel in one process (the broker) has them; the others never
// select resume.
class ResumableSessions;
std::shared_ptr<ResumableSessions> makeResumableSessions();

// serveNodeSession for a node that keeps sessions: it selects "carrier-resume-v1" when
// offered, runs such a session's frames in resumable records (its carrier may be replaced
// by a later channel), and answers a resume hello for a session it keeps by moving that
// session onto this channel's carrier (this call then ends at once). A resume of a session
// it does not keep is refused with SessionUnavailable.
asio::awaitable<runtime::Error> serveNodeSession(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> carrier,
                                                 NodeSettings settings, std::shared_ptr<ResumableSessions> sessions);

}  // namespace korvel::testing::draxo_node
