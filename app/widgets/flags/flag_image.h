#pragma once

// A country's flag as an image of the app's asset bundle: the square SVG of the flag set
// ("assets/flags/de.svg"), drawn at the pixel size it is shown at, so the flag stays sharp
// at every size and pixel ratio instead of being scaled from one fixed bitmap.
//
//   Image::create({.image = FlagImage::make(bundle, "de", 28, devicePixelRatio), ...})
//   QImage pixels = renderFlag(svgBytes, 56, "de");

#include <QByteArray>
#include <QImage>

#include <string>

#include "platform/toolkit/ui/painting/images/asset_bundle.h"
#include "platform/toolkit/ui/painting/images/image_provider.h"

namespace korvel::app {

// The largest flag file read and the largest side drawn: the set's files are far smaller,
// and no place shows a flag anywhere near that size.
inline constexpr qsizetype kMaxFlagFileBytes = 512 * 1024;
inline constexpr int kMaxFlagPixels = 1024;

// The bundle name of the flag of a lower-case country code.
std::string flagAssetName(const std::string& code);

// Draws the SVG into a square of `pixels` by `pixels` (clamped to 1..kMaxFlagPixels), its
// view box fitted to it; throws toolkit::ui::ImageDecodeError, naming `what`, when the
// bytes are too many or not an SVG.
QImage renderFlag(const QByteArray& svg, int pixels, const std::string& what);

class FlagImage final : public toolkit::ui::ImageProvider {
 public:
  // `code`: a lower-case country code; `side`: the logical side it is shown at.
  FlagImage(toolkit::ui::AssetBundleRef bundle, std::string code, double side, double devicePixelRatio);
  static toolkit::ui::ImageProviderRef make(toolkit::ui::AssetBundleRef bundle, std::string code, double side,
                                            double devicePixelRatio) {
    return std::make_shared<const FlagImage>(std::move(bundle), std::move(code), side, devicePixelRatio);
  }

  int pixels() const { return _pixels; }
  toolkit::ui::ImageKey key() const override;
  // The flag drawn at its pixel size, as PNG bytes for the image pipeline's decoder.
  QByteArray loadBytes() const override;
  // Pixels per logical pixel, so the image's logical size is the side asked for.
  double scale() const override { return _scale; }

 private:
  toolkit::ui::AssetBundleRef _bundle;
  std::string _code;
  int _pixels;
  double _scale;
};

}  // namespace korvel::app
