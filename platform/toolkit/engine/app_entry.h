#pragma once

// The one symbol the app library exports. The engine dlopens the library, looks the symbol
// up by name and calls it once on the UI thread with the engine's AppContext; 0 means the
// app started, anything else that it failed (the engine then stops again).
//
//   extern "C" int korvel_app_entry(korvel::toolkit::engine::AppContext* context) {
//     context->binding().attachRootWidget(MyApp::create({}));
//     return 0;
//   }
//
// The context lives as long as the engine. The library is never unloaded.

namespace korvel::toolkit::engine {

class AppContext;

using AppEntry = int (*)(AppContext* context);

// The default entry's symbol name.
inline constexpr const char* kAppEntrySymbol = "korvel_app_entry";

}  // namespace korvel::toolkit::engine

extern "C" int korvel_app_entry(korvel::toolkit::engine::AppContext* context);
