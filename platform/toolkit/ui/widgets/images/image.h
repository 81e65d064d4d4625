#pragma once

// Image: shows an image from a provider (an asset of the app's bundle, bytes in memory),
// loaded asynchronously through the binding's ImageServices (cache and workers). Until the
// image has loaded the widget is an empty box of its width/height; when it arrives the
// widget rebuilds and paints it. A failed load stays empty (onError hears why).
//
//   Image::asset("assets/images/connect/connect_bg.png", {.fit = BoxFit::cover})
//   Image::memory(pngBytes, {.width = 48, .height = 48})
//   Image::create({.image = provider, .color = white})          // tinted (source-in)
//   ClipRRect::create({.borderRadius = BorderRadius::circular(12), .child = Image::asset(...)})
//
// A new provider with another cache key loads the new image (the old one is dropped at
// once, so the box is empty until it arrives).

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/painting/blend_mode.h"
#include "platform/toolkit/ui/painting/images/image_provider.h"
#include "platform/toolkit/ui/painting/images/image_stream.h"
#include "platform/toolkit/ui/rendering/images/render_image.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {

struct ImageProps {
  KeyRef key;
  // Where the image comes from; when null, `asset` names one in the ImageServices' bundle.
  ImageProviderRef image;
  std::string asset;
  // Image pixels per logical pixel of the asset.
  double assetScale = 1.0;
  std::optional<double> width;
  std::optional<double> height;
  std::optional<BoxFit> fit;
  AlignmentGeometry alignment = Alignment::center;
  // Paints the image in this colour, combined by colorBlendMode (ignored with colorFilter).
  std::optional<Color> color;
  BlendMode colorBlendMode = BlendMode::srcIn;
  std::optional<ColorFilter> colorFilter;
  double opacity = 1.0;
  // Radians, clockwise about the centre.
  double rotation = 0.0;
  std::optional<BorderRadiusGeometry> borderRadius;
  bool matchTextDirection = false;
  FilterQuality filterQuality = FilterQuality::low;
  std::function<void(std::exception_ptr)> onError;
};

class Image final : public PropsWidget<Image, StatefulWidget, ImageProps> {
 public:
  using PropsWidget::PropsWidget;
  static std::shared_ptr<const Image> asset(std::string name, ImageProps props = {});
  static std::shared_ptr<const Image> memory(QByteArray bytes, ImageProps props = {});
  std::shared_ptr<StateBase> createState() const override;

  // What the render object gets.
  ImageSettings settings() const;
};

class ImageState final : public State<Image> {
 public:
  ~ImageState() override;
  void didChangeDependencies() override;
  void didUpdateWidget(const Image& oldWidget) override;
  WidgetPtr build(BuildContext& context) override;
  void dispose() override;

  // The loaded image, when it has arrived.
  const std::optional<ImageInfo>& imageInfo() const { return _info; }

 private:
  ImageProviderRef provider();
  void resolve();
  void stopListening();

  ImageStreamRef _stream;
  ImageStream::ListenerId _listener = 0;
  std::optional<ImageInfo> _info;
  bool _resolving = false;
};

}  // namespace korvel::toolkit::ui
