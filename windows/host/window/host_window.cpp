#include "windows/host/window/host_window.h"

#include <algorithm>

#include "lib/log/log.h"
#include "platform/plugins/app_links/app_links.h"
#include "platform/toolkit/engine/engine.h"
#include "platform/toolkit/engine/engine_view.h"
#include "platform/toolkit/engine/plugin_registry.h"
#include "platform/toolkit/ui/backend/headless_view.h"
#include "windows/host/window/register_bridge_channels.h"
#include "windows/host/window/register_plugins.h"

namespace korvel::runner {

namespace pw = platform::win;

namespace {

constexpr const char* kTag = "host";

// The system's numbers of the messages, as the engine's top-level handler expects them.
unsigned systemMessageId(pw::MessageKind kind) {
  switch (kind) {
    case pw::MessageKind::create: return 0x0001;
    case pw::MessageKind::destroy: return 0x0002;
    case pw::MessageKind::size: return 0x0005;
    case pw::MessageKind::activate: return 0x0006;
    case pw::MessageKind::sessionEnd: return 0x0016;
    case pw::MessageKind::fontChange: return 0x001D;
    case pw::MessageKind::nonClientCreate: return 0x0081;
    case pw::MessageKind::dpiChanged: return 0x02E0;
    case pw::MessageKind::themeChanged: return 0x0320;
    case pw::MessageKind::other: return 0;
  }
  return 0;
}

}  // namespace

HostWindow::BridgeHolder::~BridgeHolder() {
  if (!bridge) return;
  log::info(kTag, "release: vpn bridge");
  DestroyVpnBridge(bridge);
}

HostWindow::HostWindow(const toolkit::engine::EngineProject& project, RunnerPorts& ports,
                       LaunchArgumentsReader readArguments)
    : Win32Window(*ports.windows, *ports.registry),
      _ports(ports),
      _readArguments(std::move(readArguments)),
      _project(project),
      _artifactExport(*ports.saveDialogs, *ports.files, *ports.identity),
      _launchAtLogin(*ports.scheduler, *ports.identity, *ports.files),
      // The bridge first cleans up what an earlier run left, before any window or engine.
      _bridge{InitVpnBridge(BridgeContextOf(ports))},
      _cliPipeServer(*ports.pipes, *ports.uiThread),
      _installedPrograms(ports.shell, *ports.uiThread) {}

HostWindow::~HostWindow() {
  log::info(kTag, "release: reconnect hold");
  CloseReconnectHold(_reconnectHold);
  _reconnectHoldChannel.reset();
  // The remaining members go in reverse order: installed programs, the control pipe server,
  // the bridge (DestroyVpnBridge), the export and login handlers, the engine view controller
  // when it still exists, the project; then Win32Window's destructor.
}

bool HostWindow::OnCreate() {
  if (!Win32Window::OnCreate()) return false;

  const auto client = ClientArea();
  toolkit::engine::EngineViewOptions options;
  options.headless = _ports.headlessView;
  if (const auto info = windows().windowInfo(GetHandle())) options.title = info->title;
  _engineController = std::make_unique<toolkit::engine::EngineViewController>(client.width(), client.height(),
                                                                              _project, *_ports.uiThread, options);
  auto* engine = _engineController->engine();
  auto* view = _engineController->view();
  if (!engine || !view) {
    log::error(kTag, "the engine could not start; the window is not created");
    _engineController.reset();
    return false;
  }
  // Run headless, the program shows its pixels to nobody: its frames build and lay out
  // but paint nothing.
  if (auto* headless = view->headlessView()) headless->setPaintsFrames(false);

  RegisterPlugins(*engine, _project.entrypointArguments, _ports.secureStorage);
  RegisterBridgeChannels(*_bridge.bridge, engine->messenger(), _artifactExport, _launchAtLogin);
  _cliPipeServer.RegisterChannel(engine->messenger());
  _installedPrograms.RegisterInstalledProgramsChannel(engine->messenger());
  const VpnBridge& bridge = *_bridge.bridge;
  RegisterReconnectHoldChannel(_reconnectHoldChannel, engine->messenger(), _reconnectHold,
                               ReconnectHoldPorts{.wfp = bridge.wfp,
                                                  .timers = bridge.timers,
                                                  .identity = &bridge.identity,
                                                  .debugOutput = bridge.debugOutput,
                                                  .ticks = bridge.ticks,
                                                  .systemFolder = bridge.systemFolder});

  AttachContent(windows().adoptContent(view->nativeWindow()));
  engine->setNextFrameCallback([this] { ShowAfterFirstFrame(); });
  view->forceRedraw();

  _created = true;
  FlushForwardedLinks();
  return true;
}

void HostWindow::ShowAfterFirstFrame() {
  const auto arguments = _readArguments();
  const bool atLogin = std::find(arguments.begin(), arguments.end(), kLoginLaunchArgument) != arguments.end();
  if (!atLogin) Show();
}

pw::MessageResult HostWindow::HandleMessage(pw::WindowHandle window, const pw::WindowMessage& message) {
  if (message.kind == pw::MessageKind::sessionEnd && message.wParam != 0) {
    // Destroying the window runs OnDestroy: the whole shutdown happens before the loop ends.
    windows().destroyWindow(window);
    return 0;
  }
  if (_engineController && _engineController->view()) {
    const auto handled = _engineController->view()->handleTopLevelWindowMessage(
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)), systemMessageId(message.kind),
        static_cast<std::uintptr_t>(message.wParam), 0);
    if (handled) return *handled;
  }
  if (message.kind == pw::MessageKind::fontChange && _engineController && _engineController->engine()) {
    _engineController->engine()->reloadSystemFonts();
  }
  return Win32Window::HandleMessage(window, message);
}

void HostWindow::OnDestroy() {
  if (!_created) return;
  _created = false;
  log::info(kTag, "shutdown: control pipe server");
  _cliPipeServer.Shutdown();
  log::info(kTag, "shutdown: installed programs");
  _installedPrograms.ShutdownInstalledPrograms();
  log::info(kTag, "shutdown: reconnect hold");
  ShutdownReconnectHold(_reconnectHold);
  log::info(kTag, "shutdown: vpn bridge");
  ShutdownVpnBridge(*_bridge.bridge);
  log::info(kTag, "shutdown: engine");
  _engineController.reset();
}

void HostWindow::DeliverForwardedLinks(std::vector<std::string> arguments) {
  // The links themselves may carry tokens: only their number is logged.
  log::info(kTag, "hand-over: a later start forwarded " + std::to_string(arguments.size()) + " link(s)");
  for (auto& argument : arguments) _forwardedLinks.push_back(std::move(argument));
  FlushForwardedLinks();
}

void HostWindow::FlushForwardedLinks() {
  if (!_created || !_engineController || !_engineController->engine()) return;
  const auto links = _engineController->engine()->plugins().get<plugins::AppLinks>();
  if (!links) return;
  for (auto& link : _forwardedLinks) links->receiveLink(std::move(link));
  _forwardedLinks.clear();
}

}  // namespace korvel::runner
