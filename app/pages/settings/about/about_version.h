#pragma once

// The about page's version line: the text of "version", a space and the running app's
// version with its build number in parentheses ("Version 2.4.0 (118)"); the text and the
// space alone while the version is not known. The version is held between left-to-right
// marks, so it reads the same in a right-to-left language.
//
//   std::optional<std::string> version = co_await loadAboutVersion();   // "2.4.0 (118)"

#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

std::string aboutVersionLine(const std::string& versionText, const std::optional<std::string>& version);

// The package information's version and build ("2.4.0 (118)"; the version alone without a
// build); none when it cannot be read.
toolkit::async::Future<std::optional<std::string>> loadAboutVersion();

}  // namespace korvel::app
