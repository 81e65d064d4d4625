#include "windows/vpn_bridge/tunnel_services/awg_service.h"

#include "platform/win/errors/win32_error.h"
#include "platform/win/files/path_text.h"
#include "platform/win/text/utf_conversion.h"
#include "windows/vpn_bridge/protected/protected_storage.h"
#include "platform/win/errors/win32_error.h"

namespace korvel::runner {

namespace win = platform::win;

namespace {

void setMessage(std::string* message, std::string text) {
  if (message) {
    *message = std::move(text);
  }
}

std::string serviceNameText() { return win::strictUtf8FromUtf16(kAwgServiceName); }

std::string toolFailureText(const ToolRunReport& report, std::chrono::milliseconds timeout) {
  using Failure = ToolRunReport::Failure;
  const std::string tool = kAwgExeName;
  switch (report.failure) {
    case Failure::standardHandles:
      return "Cannot prepare " + tool + " standard handles: " + platform::win::Win32ErrorText(report.error);
    case Failure::untrusted:
    case Failure::commandLine:
    case Failure::launch:
      return "Cannot launch " + tool + ": " + platform::win::Win32ErrorText(report.error);
    case Failure::timedOut:
      return tool + " timed out after " + std::to_string(timeout.count()) + " ms";
    case Failure::wait:
      return "Cannot wait for " + tool + ": " + platform::win::Win32ErrorText(report.error);
    case Failure::exitCode:
      return "Cannot read " + tool + " exit code: " + platform::win::Win32ErrorText(report.error);
    case Failure::none:
      break;
  }
  return {};
}

void log(const AwgServicePorts& ports, const std::string& line) {
  if (ports.log) {
    ports.log(line);
  }
}

}  // namespace

std::string AwgExePath(win::SecuredFilePort& files, const std::optional<std::string>& vpnFolder) {
  if (!vpnFolder || vpnFolder->empty()) {
    return {};
  }
  std::string path = win::joinPath(*vpnFolder, kAwgExeName);
  const auto entry = files.attributes(path);
  if (entry.error != 0 || entry.attributes.directory || entry.attributes.reparsePoint) {
    return {};
  }
  return path;
}

bool RunAwgTool(ChildProcesses& children, const std::string& toolPath, const std::vector<std::string>& arguments,
                std::chrono::milliseconds timeout, int* exitCode, std::string* message) {
  if (exitCode) {
    *exitCode = -1;
  }
  const auto report = children.RunToolReporting(
      toolPath, arguments,
      {.wait = timeout, .timeoutExitCode = kAwgTimedOutExitCode, .endedWait = kAwgEndedToolWait});
  if (report.failure != ToolRunReport::Failure::none) {
    setMessage(message, toolFailureText(report, timeout));
    return false;
  }
  if (exitCode) {
    *exitCode = report.exitCode;
  }
  return true;
}

bool RemoveAwgService(const AwgServicePorts& ports, std::string* message) {
  auto state = QueryServiceState(ports.probes.services, kAwgServiceName);
  if (!state.queried) {
    setMessage(message, "Cannot query " + serviceNameText() + ": " + platform::win::Win32ErrorText(state.error));
    return false;
  }
  if (!state.exists) {
    return true;
  }
  const std::string tool = AwgExePath(ports.files, ports.vpnFolder);
  if (tool.empty()) {
    setMessage(message, "Bundled amneziawg.exe is missing or is a reparse point");
    return false;
  }
  int exitCode = -1;
  std::string toolMessage;
  const bool ran = RunAwgTool(ports.children, tool, {"/uninstalltunnelservice", kAwgTunnelName}, kAwgToolTimeout,
                              &exitCode, &toolMessage);

  const auto deadline = ports.probes.clock.now() + kAwgRemovalWait;
  for (;;) {
    state = QueryServiceState(ports.probes.services, kAwgServiceName);
    if (!state.queried) {
      break;
    }
    if (!state.exists) {
      if (ran && exitCode != 0) {
        log(ports, "WARNING: amneziawg uninstall returned " + std::to_string(exitCode) + ", but the service is absent");
      } else if (!ran) {
        log(ports, "WARNING: amneziawg uninstall invocation failed, but the service is absent: " + toolMessage);
      }
      return true;
    }
    ports.probes.sleep(kServicePollInterval);
    if (ports.probes.clock.now() >= deadline) {
      break;
    }
  }

  if (!ran) {
    setMessage(message, toolMessage);
  } else if (exitCode != 0) {
    setMessage(message, "amneziawg.exe /uninstalltunnelservice exited with code " + std::to_string(exitCode));
  } else if (state.queried) {
    setMessage(message, "Service was not removed; final state is " + ServiceStateName(state.state));
  } else {
    setMessage(message, "Cannot verify service removal: " + platform::win::Win32ErrorText(state.error));
  }
  return false;
}

bool CheckAwgServiceIdle(const AwgServicePorts& ports, std::string* message) {
  const auto state = QueryServiceState(ports.probes.services, kAwgServiceName);
  if (!state.queried) {
    setMessage(message, "Cannot verify AWG service state: " + platform::win::Win32ErrorText(state.error));
    return false;
  }
  if (!state.exists) {
    return true;
  }
  if (state.state == win::code(win::ServiceState::stopped) || state.state == win::code(win::ServiceState::stopPending)) {
    if (!RemoveAwgService(ports, message)) {
      return false;
    }
    return RemoveAwgConfig(ports.files, ports.commonAppData, message);
  }
  setMessage(message, serviceNameText() + " is still active (" + ServiceStateName(state.state) +
                          "); call korvelDisconnect before starting another protocol");
  return false;
}

}  // namespace korvel::runner
