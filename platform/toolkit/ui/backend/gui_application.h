#pragma once

// A QGuiApplication for views without a window system of their own (the headless view, the
// widget tester, the program's headless mode): fonts, text layout and images need one.
//
//   ensureGuiApplication();   // makes one on the offscreen platform when none exists
//
// An application that already exists (the engine's, a test helper's) is kept. One made
// here lives until the process ends and is deliberately never destroyed: by the time exit
// handlers run, the Qt globals its destructor touches may already be gone.

namespace korvel::toolkit::ui {

// Answers true when this call made the application.
bool ensureGuiApplication();

}  // namespace korvel::toolkit::ui
