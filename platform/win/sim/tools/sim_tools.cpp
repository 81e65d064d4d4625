/*
 * Stands in for the command-line tools that the program launches. install() registers each tool
 * name with SimProcesses, whose launches then come to run(). There the command line is matched
 * against the exact forms known here, the call is logged, and a scripted or default behaviour
 * becomes the SimRun handed back. Effects registered per kind run at the start and at the end of a
 * call, which lets other facets react. Scripts, effects and the log share one mutex.
 */
#include "platform/win/sim/tools/sim_tools.h"

#include "platform/win/files/path_text.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/text/utf_conversion.h"

namespace korvel::platform::win::sim {

namespace {

using Args = std::vector<std::u16string>;

bool endsWithConf(const std::u16string& path) {
  return lowerPathText(strictUtf8FromUtf16(path)).ends_with(".conf");
}

std::optional<std::u16string> socksPort(const std::u16string& proxy) {
  const std::u16string prefix = u"socks5://127.0.0.1:";
  // At most five digits may follow, so the sum below stays within 99999 and cannot overflow before
  // the range check.
  if (!proxy.starts_with(prefix) || proxy.size() == prefix.size() || proxy.size() > prefix.size() + 5) {
    return std::nullopt;
  }
  unsigned long port = 0;
  for (char16_t c : proxy.substr(prefix.size())) {
    if (c < u'0' || c > u'9') return std::nullopt;
    port = port * 10 + static_cast<unsigned long>(c - u'0');
  }
  if (port == 0 || port > 65535) return std::nullopt;
  return proxy.substr(prefix.size());
}

// The arguments after the program; what `operands` takes out of them.
ToolCallKind recognise(const std::string& program, const Args& a, std::vector<std::u16string>& operands) {
  // Two tools share this grammar and differ only in tunnel name and kinds. Install yields the
  // .conf path as operand; uninstall must name the tool's own tunnel exactly and yields none.
  const auto tunnelTool = [&](std::u16string_view tunnel, ToolCallKind install, ToolCallKind uninstall) {
    if (a.size() == 2 && a[0] == u"/installtunnelservice" && endsWithConf(a[1])) {
      operands = {a[1]};
      return install;
    }
    if (a.size() == 2 && a[0] == u"/uninstalltunnelservice" && a[1] == tunnel) return uninstall;
    return ToolCallKind::unrecognised;
  };
  if (program == "wireguard.exe") {
    return tunnelTool(u"KorvelVPN", ToolCallKind::wireguardInstall, ToolCallKind::wireguardUninstall);
  }
  if (program == "amneziawg.exe") {
    return tunnelTool(u"KorvelVPN-AWG", ToolCallKind::awgInstall, ToolCallKind::awgUninstall);
  }
  if (program == "tapctl.exe") {
    // Whole lists are compared, so a missing, extra or reordered argument makes the call
    // unrecognised.
    if (a == Args{u"delete", u"KorvelVPN-OVPN"}) return ToolCallKind::tapctlDelete;
    if (a == Args{u"create", u"--hwid", u"wintun", u"--name", u"KorvelVPN-OVPN"}) return ToolCallKind::tapctlCreate;
    return ToolCallKind::unrecognised;
  }
  if (program == "openvpn.exe") {
    // The size is tested first, which keeps every index below in range. Only the config and log
    // paths may vary, and they become operands 0 and 1.
    if (a.size() == 12 && a[0] == u"--config" && !a[1].empty() && a[2] == u"--script-security" && a[3] == u"1" &&
        a[4] == u"--windows-driver" && a[5] == u"wintun" && a[6] == u"--dev-node" && a[7] == u"KorvelVPN-OVPN" &&
        a[8] == u"--log" && !a[9].empty() && a[10] == u"--verb" && a[11] == u"3") {
      operands = {a[1], a[9]};
      return ToolCallKind::openvpnRun;
    }
    return ToolCallKind::unrecognised;
  }
  if (program == "xray.exe") {
    if (a.size() == 3 && a[0] == u"run" && a[1] == u"-config" && !a[2].empty()) {
      operands = {a[2]};
      return ToolCallKind::xrayRun;
    }
    return ToolCallKind::unrecognised;
  }
  if (program == "tun2socks.exe") {
    if (a.size() == 6 && a[0] == u"-device" && a[1] == u"tun://wintun" && a[2] == u"-proxy" && a[4] == u"-loglevel" &&
        a[5] == u"debug") {
      // A malformed proxy, such as port 0 or 70000, falls through to unrecognised although the
      // other arguments fit.
      if (auto port = socksPort(a[3])) {
        operands = {*port};
        return ToolCallKind::tun2socksRun;
      }
    }
    return ToolCallKind::unrecognised;
  }
  return ToolCallKind::unrecognised;
}

// These kinds get no end time by default; the other recognised ones keep ToolBehaviour's own
// defaults.
bool isLongLived(ToolCallKind kind) {
  return kind == ToolCallKind::openvpnRun || kind == ToolCallKind::xrayRun || kind == ToolCallKind::tun2socksRun;
}

}  // namespace

ToolCall recogniseToolCall(const SimLaunch& launch) {
  ToolCall call;
  call.program = launch.program;
  call.launch = launch;
  // Element 0 is the program itself and is skipped; the check keeps begin() + 1 valid when the
  // list is empty.
  if (!launch.arguments.empty()) {
    const Args rest(launch.arguments.begin() + 1, launch.arguments.end());
    call.kind = recognise(launch.program, rest, call.operands);
  }
  if (call.kind == ToolCallKind::unrecognised) call.operands.clear();
  return call;
}

SimTools::SimTools(SimHost& host) : _processes(host.facet<SimProcesses>()), _clock(host.clock()) {}

const std::vector<std::string>& SimTools::shippedTools() {
  static const std::vector<std::string> kTools = {"wireguard.exe", "amneziawg.exe", "tapctl.exe",
                                                  "openvpn.exe",   "xray.exe",      "tun2socks.exe"};
  return kTools;
}

void SimTools::install() {
  for (const auto& tool : shippedTools()) {
    _processes.addProgram(tool, [this](const SimLaunch& launch) { return run(launch); });
  }
}

// Replaces the whole behaviour for the kind, including the open-ended default of a long-lived
// tool. Calls already started keep theirs.
void SimTools::script(ToolCallKind kind, ToolBehaviour behaviour) {
  std::lock_guard lock(_mutex);
  _behaviours[kind] = std::move(behaviour);
}

// Holds one effect per kind: a later one replaces the earlier, and an empty function switches it
// off.
void SimTools::onCall(ToolCallKind kind, std::function<void(const ToolCall&)> effect) {
  std::lock_guard lock(_mutex);
  _effects[kind] = std::move(effect);
}

void SimTools::onEnded(ToolCallKind kind, std::function<void(const ToolCall&)> effect) {
  std::lock_guard lock(_mutex);
  _endEffects[kind] = std::move(effect);
}

// Returns a copy, so a test can go through it while further launches are logged.
std::vector<ToolCall> SimTools::calls() const {
  std::lock_guard lock(_mutex);
  return _calls;
}

SimRun SimTools::run(const SimLaunch& launch) {
  ToolCall call = recogniseToolCall(launch);
  call.at = _clock.now();
  ToolBehaviour behaviour;
  // Defaults come first; a script for the kind, even for the unrecognised kind, overrides them
  // below.
  if (call.kind == ToolCallKind::unrecognised) {
    behaviour = {.exitCode = 1, .runsFor = time::Duration::zero(), .printed = "unrecognised command line"};
  } else if (isLongLived(call.kind)) {
    behaviour.runsFor = std::nullopt;
  }
  std::function<void(const ToolCall&)> effect;
  {
    std::lock_guard lock(_mutex);
    if (auto it = _behaviours.find(call.kind); it != _behaviours.end()) behaviour = it->second;
    if (auto it = _effects.find(call.kind); it != _effects.end()) effect = it->second;
    // Logged before the effect runs, so an effect that reads calls() finds its own call there.
    _calls.push_back(call);
  }
  // Runs on a copy after the lock is released, so an effect may use script(), onCall() or calls()
  // itself.
  if (effect) effect(call);
  // Captures the call by value because it runs after this method has returned. The end effect is
  // looked up only then, so one registered or removed while the tool runs still counts.
  auto ended = [this, call] {
    std::function<void(const ToolCall&)> endEffect;
    {
      std::lock_guard lock(_mutex);
      if (auto it = _endEffects.find(call.kind); it != _endEffects.end()) endEffect = it->second;
    }
    if (endEffect) endEffect(call);
  };
  return SimRun{.exitCode = behaviour.exitCode,
                .runsFor = behaviour.runsFor,
                .printed = behaviour.printed,
                .atExit = {},
                .onEnded = std::move(ended)};
}

}  // namespace korvel::platform::win::sim
