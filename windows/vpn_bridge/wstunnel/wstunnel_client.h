#pragma once

// The wstunnel path: the outside program wstunnel.exe as a client that offers a UDP
// endpoint on the loopback address and carries its datagrams over a WebSocket to a server.
// The program is not among the shipped files, and the app sends neither method: without
// "wstunnel.exe" in the vpn folder every connect answers MISSING_BINARY and starts nothing.
// With it, the connect starts the client (arguments from wstunnel_config.h, passed by the
// Windows quoting rules), and answers true once it is still running after kLivenessWait.
// The path changes no route, DNS setting, adapter or engine state; it closes only a leftover
// DNS filter session, one no recorded tunnel holds (a running tunnel's DNS limit is that
// tunnel's). The program runs beside any tunnel, in `wstunnelProcess`, until the
// next connect, the disconnect or the shutdown ends it.
//
// The process port gives a child no file as its output, so the client runs without
// captured output.
//
// Every function expects the caller to hold the bridge's engine lock.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/win/files/secured_file_port.h"
#include "platform/win/process/process_port.h"
#include "platform/win/wfp/wfp_port.h"
#include "windows/errors/channel_error.h"
#include "windows/vpn_bridge/dns_policy/dns_policy_state.h"
#include "windows/vpn_bridge/log/bridge_log_sink.h"
#include "windows/vpn_bridge/protected/child_processes.h"

namespace korvel::runner::wstunnel {

inline constexpr char kProgramName[] = "wstunnel.exe";
inline constexpr std::chrono::milliseconds kLivenessWait{1500};

struct WstunnelContext {
  ChildProcesses& children;
  platform::win::SecuredFilePort& files;
  platform::win::WfpPort* wfp;
  dns_policy::DnsPolicyState& dnsPolicy;
  // The vpn folder beside the runner; nullopt when the program's path could not be read.
  std::optional<std::string> vpnFolder;
  std::unique_ptr<platform::win::ProcessHandle>& wstunnelProcess;
  // Whether a tunnel (of any engine, a Draxo operation too) is recorded in the bridge.
  std::function<bool()> tunnelRecorded;
  std::function<void(std::chrono::milliseconds)> sleep;
  BridgeLogSink log;
  // Opens the bridge log unless it is open; restarts its clock (at each connect).
  std::function<void()> openLog;
  std::function<void()> restartLogClock;
};

// The path of "wstunnel.exe" in the vpn folder when it is there, else empty.
std::string FindWstunnelExecutable(const WstunnelContext& context);

// nullopt: the client runs (true to the app). Failures: MISSING_BINARY, INVALID_CONFIG,
// LAUNCH_FAILED, CONNECT_FAILED.
std::optional<ChannelFailure> WstunnelConnect(WstunnelContext& context, const std::string& config);
// Ends the client when it runs; always succeeds.
void WstunnelDisconnect(WstunnelContext& context);

}  // namespace korvel::runner::wstunnel
