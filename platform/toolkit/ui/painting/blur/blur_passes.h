#pragma once

// The one-dimensional passes a separable blur is made of, on BlurPlanes, along the rows or
// along the columns, in place. Beyond the planes' edges the blur sees what `edge` puts
// there, for the whole blur at once: a line is extended by the reach of all its passes
// before the first one runs, so the second box sees what the first spread past the edge
// instead of a repeat (or none) of its border result.
//
// Box passes average 2r+1 neighbours by running sums, at a cost independent of r; three of
// them in a row approximate a Gaussian closely. The kernel pass applies explicit weights
// (an exact Gaussian for small sigmas, where boxes are too coarse).

#include <span>
#include <vector>

#include "platform/toolkit/ui/painting/blur/blur_planes.h"

namespace korvel::toolkit::ui::detail {

// Box passes of the given radii, one after the other.
void boxBlurRows(BlurPlanes& planes, std::span<const int> radii, BlurEdge edge);
void boxBlurColumns(BlurPlanes& planes, std::span<const int> radii, BlurEdge edge);

// `kernel` has an odd number of weights that sum to 1, the middle one for the pixel itself.
void kernelBlurRows(BlurPlanes& planes, const std::vector<float>& kernel, BlurEdge edge);
void kernelBlurColumns(BlurPlanes& planes, const std::vector<float>& kernel, BlurEdge edge);

}  // namespace korvel::toolkit::ui::detail
