#pragma once

// Readable class names for diagnostics (render paths, element chains, error messages):
//   shortTypeName(typeid(*renderObject))   // "RenderPadding", "ValueKey<int>"
// Namespaces are dropped, template arguments kept as the compiler spells them.

#include <string>
#include <typeinfo>

namespace korvel::toolkit::ui {

// The demangled name of `type` without its namespaces.
std::string shortTypeName(const std::type_info& type);

}  // namespace korvel::toolkit::ui
