#pragma once

// The text readers of the toolkit's own text widgets (Text, RichText) for find::text.

namespace korvel::toolkit::ui {

// Registers them once per process (finder.cpp calls this before reading any text).
void registerBuiltInTextReaders();

}  // namespace korvel::toolkit::ui
