#pragma once

// `ssh -W host:port` over the benchmark's one OpenSSH connection: each connection is a
// socket pair whose far end is the standard input and output of an `ssh -S <control path>
// -W host:port` client. That client hands both to the master of the control socket
// (PersistentSsh started with the path), so the master's connection, logged in before any
// clock starts, carries a direct-tcpip channel per connection and the master's process
// does the work; the client itself only waits for the channel's end.

#include <string>

#include "testing/live/bench/bench_openers.h"

namespace korvel::testing::live {

// The clients it starts are reaped as they end (each open reaps those that ended) and when
// the last copy of the opener goes.
BenchOpener sshStdioOpener(std::string sshPath, std::string controlPath, std::string address, BenchPorts ports);

}  // namespace korvel::testing::live
