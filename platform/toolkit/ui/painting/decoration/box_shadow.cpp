#include "platform/toolkit/ui/painting/decoration/box_shadow.h"

#include <algorithm>

namespace korvel::toolkit::ui {

std::vector<BoxShadow> BoxShadow::lerpList(const std::vector<BoxShadow>& a, const std::vector<BoxShadow>& b,
                                           double t) {
  std::vector<BoxShadow> out;
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) out.push_back(lerp(a[i], b[i], t));
  // A shadow without a partner keeps its shape and fades its colour.
  auto faded = [](const BoxShadow& s) {
    BoxShadow f = s;
    f.color = s.color.withAlpha(0);
    return f;
  };
  for (std::size_t i = common; i < a.size(); ++i) out.push_back(lerp(a[i], faded(a[i]), t));
  for (std::size_t i = common; i < b.size(); ++i) out.push_back(lerp(faded(b[i]), b[i], t));
  return out;
}

}  // namespace korvel::toolkit::ui
