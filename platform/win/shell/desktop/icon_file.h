#pragma once

// Drawing an icon file (PNG, XPM, other raster formats Qt reads, and SVG where Qt's SVG
// renderer is installed) at a size and encoding it as one complete PNG file. The file is read
// with a size bound and raster images larger than 4096 pixels a side are refused before they
// are decoded.
//
//   std::optional<std::vector<std::uint8_t>> png = renderIconFileAsPng(file, 96);

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::platform::win {

// Whether SVG icons can be drawn in this build.
bool svgIconsSupported();

// The image scaled to fit a square of `size` pixels (its aspect kept); none when the file
// cannot be read or drawn.
std::optional<std::vector<std::uint8_t>> renderIconFileAsPng(const std::string& path, int size);

}  // namespace korvel::platform::win
