#include "platform/toolkit/ui/painting/images/box_fit.h"

#include <algorithm>

namespace korvel::toolkit::ui {

FittedSizes applyBoxFit(BoxFit fit, Size input, Size output) {
  if (input.isEmpty() || output.isEmpty()) return {};
  const double inRatio = input.width / input.height;
  const double outRatio = output.width / output.height;
  switch (fit) {
    case BoxFit::fill:
      return {input, output};
    case BoxFit::contain:
      if (outRatio > inRatio) return {input, {input.width * output.height / input.height, output.height}};
      return {input, {output.width, input.height * output.width / input.width}};
    case BoxFit::cover:
      // Crop the input to the output's aspect ratio, then draw it over the whole box.
      if (outRatio > inRatio) return {{input.width, input.width / outRatio}, output};
      return {{input.height * outRatio, input.height}, output};
    case BoxFit::fitWidth: {
      if (outRatio > inRatio) return {{input.width, input.width / outRatio}, output};
      return {input, {output.width, input.height * output.width / input.width}};
    }
    case BoxFit::fitHeight: {
      if (outRatio > inRatio) return {input, {input.width * output.height / input.height, output.height}};
      return {{input.height * outRatio, input.height}, output};
    }
    case BoxFit::none: {
      const Size source(std::min(input.width, output.width), std::min(input.height, output.height));
      return {source, source};
    }
    case BoxFit::scaleDown: {
      FittedSizes contained = applyBoxFit(BoxFit::contain, input, output);
      if (contained.destination.width > input.width || contained.destination.height > input.height) {
        contained.destination = input;
      }
      return contained;
    }
  }
  return {input, output};
}

}  // namespace korvel::toolkit::ui
