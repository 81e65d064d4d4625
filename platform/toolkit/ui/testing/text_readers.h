#pragma once

// The text readers of the toolkit's own text widgets for find::text: Text, RichText and
// EditableText (its controller's text, a secret's too: tests may read what was typed).

namespace korvel::toolkit::ui {

// Registers them once per process (finder.cpp calls this before reading any text).
void registerBuiltInTextReaders();

}  // namespace korvel::toolkit::ui
