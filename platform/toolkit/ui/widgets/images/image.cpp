#include "platform/toolkit/ui/widgets/images/image.h"

#include "platform/toolkit/ui/painting/images/image_resolver.h"
#include "platform/toolkit/ui/widgets/images/image_services.h"
#include "platform/toolkit/ui/widgets/images/raw_image.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

std::shared_ptr<const Image> Image::asset(std::string name, ImageProps props) {
  props.image = nullptr;
  props.asset = std::move(name);
  return create(std::move(props));
}

std::shared_ptr<const Image> Image::memory(QByteArray bytes, ImageProps props) {
  props.image = MemoryImage::make(std::move(bytes));
  return create(std::move(props));
}

std::shared_ptr<StateBase> Image::createState() const { return std::make_shared<ImageState>(); }

ImageSettings Image::settings() const {
  ImageSettings s;
  s.width = props.width;
  s.height = props.height;
  s.fit = props.fit;
  s.alignment = props.alignment;
  if (props.colorFilter) {
    s.colorFilter = props.colorFilter;
  } else if (props.color) {
    s.colorFilter = ColorFilter::mode(*props.color, props.colorBlendMode);
  }
  s.opacity = props.opacity;
  s.rotation = props.rotation;
  s.borderRadius = props.borderRadius;
  s.matchTextDirection = props.matchTextDirection;
  s.filterQuality = props.filterQuality;
  return s;
}

ImageState::~ImageState() { stopListening(); }

ImageProviderRef ImageState::provider() {
  if (widget().props.image) return widget().props.image;
  if (widget().props.asset.empty()) return nullptr;
  return AssetImage::make(ImageServices::of(context()).assetBundle(), widget().props.asset, widget().props.assetScale);
}

void ImageState::stopListening() {
  if (_stream) _stream->removeListener(_listener);
  _stream.reset();
  _listener = 0;
}

void ImageState::resolve() {
  const ImageProviderRef p = provider();
  if (!p) {
    stopListening();
    _info.reset();
    return;
  }
  ImageStreamRef stream;
  try {
    // Loads complete on the executor that runs this tree, even when the build runs outside
    // its work (a tester attaching a widget directly) with another executor the default.
    async::Executor::Scope scope(WidgetsBinding::of(context()).executor());
    stream = resolveImage(p, ImageServices::of(context()).configuration());
  } catch (...) {
    // A provider that cannot even start (no bundle for an asset): nothing to show.
    stopListening();
    _info.reset();
    if (widget().props.onError) widget().props.onError(std::current_exception());
    return;
  }
  if (stream == _stream) return;
  stopListening();
  _info.reset();
  _stream = stream;
  // The stream may complete at once (a cached image) inside addListener: then the image is
  // taken without setState, since this runs while the element is being built.
  _resolving = true;
  std::weak_ptr<StateBase> weak = weak_from_this();
  _listener = _stream->addListener({[weak](const ImageInfo& info) {
                                      auto self = std::static_pointer_cast<ImageState>(weak.lock());
                                      if (!self || !self->mounted()) return;
                                      if (self->_resolving) {
                                        self->_info = info;
                                      } else {
                                        self->setState([&] { self->_info = info; });
                                      }
                                    },
                                    [weak](std::exception_ptr error) {
                                      auto self = std::static_pointer_cast<ImageState>(weak.lock());
                                      if (!self || !self->mounted()) return;
                                      if (self->widget().props.onError) self->widget().props.onError(error);
                                    }});
  _resolving = false;
}

void ImageState::didChangeDependencies() { resolve(); }

void ImageState::didUpdateWidget(const Image& oldWidget) {
  const auto& a = oldWidget.props;
  const auto& b = widget().props;
  const bool sameSource = a.image == b.image && a.asset == b.asset && a.assetScale == b.assetScale;
  const bool sameKey = a.image && b.image && a.image->key() == b.image->key();
  if (!sameSource && !sameKey) resolve();
}

WidgetPtr ImageState::build(BuildContext& context) {
  (void)context;
  return RawImage::create({.image = _info, .settings = widget().settings()});
}

void ImageState::dispose() { stopListening(); }

}  // namespace korvel::toolkit::ui
