#include "app/widgets/asset_image.h"

#include "platform/toolkit/ui/widgets/images/image_services.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr assetImage(const ui::BuildContext& context, std::string name, ui::ImageProps props) {
  const ui::AssetBundleRef& bundle = ui::ImageServices::of(context).assetBundle();
  if (!bundle) return ui::SizedBox::create({.key = props.key, .width = props.width, .height = props.height});
  props.image = ui::AssetImage::make(bundle, std::move(name));
  return ui::Image::create(std::move(props));
}

}  // namespace korvel::app
