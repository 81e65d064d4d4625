#pragma once

// Introspection for diagnostics and tests: what is under a point, and where the focus is.
//
//   renderPathAt(binding, {120, 40});   // {"RenderParagraph", "RenderPadding", ..., "RenderView"}
//   describeRenderPath(path);           // "RenderParagraph < RenderPadding < ... < RenderView"
//   focusedElementChain(binding.service<FocusManager>());   // {"Focus", "Padding", ..., "RootWidget"}
//
// Paths run innermost first. The focus chain names the widget types of the element holding
// the primary focus node and of every ancestor element; it is empty without a primary
// focus (or when that node has no element).

#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/ui/foundation/offset.h"

namespace korvel::toolkit::ui {

class RenderObject;
class WidgetsBinding;
class FocusManager;

std::vector<std::string> renderPathAt(WidgetsBinding& binding, Offset position);
std::string describeRenderPath(const std::vector<std::string>& path);
std::string describeRenderPath(const std::vector<std::shared_ptr<RenderObject>>& path);

std::vector<std::string> focusedElementChain(const FocusManager& focus);
// The chain joined with " < ".
std::string describeFocusedElementChain(const FocusManager& focus);

}  // namespace korvel::toolkit::ui
