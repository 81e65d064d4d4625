#pragma once

// The node's carrier: the standard input and output sshd gives a subsystem program, as
// one stream connection.

#include "lib/runtime/conn.h"
#include "lib/runtime/runtime.h"

#include <memory>

namespace korvel::testing::draxo_node {

// Reads come from `inputFd`, writes go to `outputFd`; both are made non-blocking and owned
// by the connection from here on. No deadlines: setting one succeeds and changes nothing
// (the node bounds its waits by its session's end).
std::shared_ptr<runtime::Conn> makeStdioConn(runtime::Runtime& rt, int inputFd, int outputFd);

}  // namespace korvel::testing::draxo_node
