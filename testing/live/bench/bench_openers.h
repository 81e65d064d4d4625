#pragma once

// How each leg of the benchmark reaches the destination's services: a plain TCP connect
// (to the destination itself, through whatever the namespace routes it by, or to a local
// forward's port), optionally bound to one interface, or a SOCKS5 CONNECT through a local
// proxy. Sockets are made in the calling thread's network namespace, with Nagle off as a
// latency-minded client sets it.

#include <cstdint>
#include <functional>
#include <string>

#include "testing/live/bench/bench_traffic.h"

namespace korvel::testing::live {

using BenchPorts = std::function<std::uint16_t(BenchService)>;

// Connects to `address` (IPv4) on the service's port; with `device`, the socket is bound
// to that interface first (SO_BINDTODEVICE), so the namespace's rules for it choose the way.
BenchOpener tcpOpener(std::string address, BenchPorts ports, std::string device = {});
// Connects to the SOCKS5 proxy on 127.0.0.1:`proxyPort` and asks it (no authentication)
// for `address` (IPv4) on the service's port.
BenchOpener socksOpener(std::uint16_t proxyPort, std::string address, BenchPorts ports);

}  // namespace korvel::testing::live
