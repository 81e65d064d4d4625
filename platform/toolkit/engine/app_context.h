#pragma once

// AppContext: everything the app's entry gets from the engine. The executor is the engine's
// guarded UI executor: the app's posts, timers, futures and tasks run there, and none of
// them runs after the engine stopped.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/engine/engine_project.h"
#include "platform/toolkit/engine/plugin_registry.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::engine {

class Engine;

class AppContext {
 public:
  explicit AppContext(Engine& engine) : _engine(engine) {}
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  async::Executor& executor();
  channels::BinaryMessenger& messenger();
  PluginRegistry& plugins();
  // The view's binding: attach the app's root widget here.
  ui::WidgetsBinding& binding();
  // The entry arguments (the runner's launch arguments).
  const std::vector<std::string>& arguments() const;
  const std::filesystem::path& assetsPath() const;
  const EngineProject& project() const;

 private:
  Engine& _engine;
};

}  // namespace korvel::toolkit::engine
