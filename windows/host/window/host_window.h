#pragma once

// HostWindow: the runner's main window. It hosts the UI engine and owns what the app talks
// to: the VPN bridge (with its four channels), the control pipe server, the installed-
// programs list and the reconnect hold. Creating the window starts the engine and registers
// the plugins and channels; destroying it shuts them down in a fixed order, once, so that no
// tunnel outlives the program and no worker answers into an engine that is gone.
//
//   HostWindow window(project, ports, [&] { return ReadLaunchArguments(*ports.commandLine); });
//   if (!window.Create("KorvelVPN", {0, 0}, {400, 720})) return 1;
//   window.EnableQuitOnClose(true);
//   ports.windows->runMessageLoop();
//
// Each shutdown step writes a line under the tag "host" ("shutdown: control pipe server",
// "shutdown: installed programs", "shutdown: reconnect hold", "shutdown: vpn bridge",
// "shutdown: engine"), and the destructor its own ("release: ...").

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/engine/engine_project.h"
#include "platform/toolkit/engine/view_controller.h"
#include "windows/host/control_pipe/cli_pipe_server.h"
#include "windows/host/export/artifact_export_channel.h"
#include "windows/host/login/launch_at_login_channel.h"
#include "windows/host/programs/installed_programs.h"
#include "windows/host/window/runner_ports.h"
#include "windows/host/window/win32_window.h"
#include "windows/vpn_bridge/hold/reconnect_hold.h"
#include "windows/vpn_bridge/lifecycle/bridge_lifecycle.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

using LaunchArgumentsReader = std::function<std::vector<std::string>()>;

// The launch argument of a start made by the launch-at-login task: the window stays hidden.
inline constexpr const char* kLoginLaunchArgument = "--korvel-login";

class HostWindow : public Win32Window {
 public:
  HostWindow(const toolkit::engine::EngineProject& project, RunnerPorts& ports, LaunchArgumentsReader readArguments);
  ~HostWindow() override;

  // Links a later start forwarded; handed to the app-links plugin (kept until it exists).
  void DeliverForwardedLinks(std::vector<std::string> arguments);

  toolkit::engine::EngineViewController* engineController() { return _engineController.get(); }
  VpnBridge& bridge() { return *_bridge.bridge; }
  ReconnectHoldState& reconnectHold() { return _reconnectHold; }

 protected:
  platform::win::MessageResult HandleMessage(platform::win::WindowHandle window,
                                             const platform::win::WindowMessage& message) override;
  bool OnCreate() override;
  void OnDestroy() override;

 private:
  void ShowAfterFirstFrame();
  void FlushForwardedLinks();

  RunnerPorts& _ports;
  LaunchArgumentsReader _readArguments;
  std::vector<std::string> _forwardedLinks;

  // Members in construction order (destroyed in reverse).
  toolkit::engine::EngineProject _project;
  std::unique_ptr<toolkit::engine::EngineViewController> _engineController;
  bool _created = false;
  // The handlers behind two of the bridge's channels; they outlive the bridge's channels.
  ArtifactExportChannel _artifactExport;
  LaunchAtLoginChannel _launchAtLogin;
  // Destroys the bridge (DestroyVpnBridge) when it goes, in member order.
  struct BridgeHolder {
    std::unique_ptr<VpnBridge> bridge;
    ~BridgeHolder();
  };
  BridgeHolder _bridge;
  CliPipeServer _cliPipeServer;
  InstalledPrograms _installedPrograms;
  std::unique_ptr<toolkit::channels::MethodChannel> _reconnectHoldChannel;
  ReconnectHoldState _reconnectHold;
};

}  // namespace korvel::runner
