#pragma once

// Text between our UTF-8 strings and Qt's UTF-16 QString, converted by lib/text's rule
// (utf16.h): each ill-formed UTF-8 subpart, and each unpaired surrogate, becomes one
// U+FFFD. Every offset the toolkit counts in UTF-16 units (text positions, selections)
// refers to this conversion, so text the painter lays out, text an edit changes and the
// units lib/text counts always agree, malformed input included.

#include <QString>

#include <string>
#include <string_view>

namespace korvel::toolkit::ui {

QString qStringFromUtf8(std::string_view utf8);
std::string utf8FromQString(const QString& text);

}  // namespace korvel::toolkit::ui
