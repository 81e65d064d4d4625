#include "platform/toolkit/engine/app_context.h"

#include "platform/toolkit/engine/engine.h"

namespace korvel::toolkit::engine {

async::Executor& AppContext::executor() { return _engine.executor(); }

channels::BinaryMessenger& AppContext::messenger() { return _engine.appMessenger(); }

PluginRegistry& AppContext::plugins() { return _engine.plugins(); }

ui::WidgetsBinding& AppContext::binding() { return _engine.binding(); }

const std::vector<std::string>& AppContext::arguments() const { return _engine.project().entrypointArguments; }

const std::filesystem::path& AppContext::assetsPath() const { return _engine.project().assetsPath; }

const EngineProject& AppContext::project() const { return _engine.project(); }

}  // namespace korvel::toolkit::engine
