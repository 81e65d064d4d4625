#include "app/widgets/primary_background.h"

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/effects/decorated_box.h"
#include "platform/toolkit/ui/widgets/images/image_services.h"

namespace korvel::app {

namespace ui = toolkit::ui;

std::string toString(BgType type) { return type == BgType::circle ? "BgType.circle" : "BgType.simple"; }

std::string_view backgroundAsset(BgType type) {
  return type == BgType::circle ? "assets/images/bg/iphone_bg_2.jpg" : "assets/images/bg/iphone_bg.jpg";
}

ui::BoxDecoration backgroundDecoration(ui::ImageProviderRef image) {
  ui::BoxDecoration decoration{.color = KorvelPalette::base};
  if (image) {
    decoration.image = ui::DecorationImage{
        .image = std::move(image), .fit = ui::BoxFit::fitWidth, .alignment = ui::Alignment::topCenter};
  }
  return decoration;
}

ui::ImageProviderRef backgroundImage(const ui::BuildContext& context, BgType type) {
  const ui::AssetBundleRef& bundle = ui::ImageServices::of(context).assetBundle();
  if (!bundle) return nullptr;
  return ui::AssetImage::make(bundle, std::string(backgroundAsset(type)));
}

bool PrimaryBackgroundScope::updateShouldNotify(const ui::InheritedWidget& oldWidget) const {
  const auto& old = static_cast<const PrimaryBackgroundScope&>(oldWidget);
  return old.props.type != props.type || old.props.backgroundKey != props.backgroundKey;
}

const PrimaryBackgroundScope* PrimaryBackgroundScope::maybeOf(ui::BuildContext& context) {
  return context.dependOnInheritedWidgetOfExactType<PrimaryBackgroundScope>();
}

namespace {

class PrimaryBackgroundState final : public ui::State<PrimaryBackground> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    return PrimaryBackgroundScope::create({
        .type = widget().props.type,
        .backgroundKey = _boxKey,
        .child = ui::DecoratedBox::create({
            .key = _boxKey,
            .decoration = backgroundDecoration(backgroundImage(context, widget().props.type)),
            .child = widget().props.child,
        }),
    });
  }

 private:
  const ui::GlobalKeyRef _boxKey = ui::GlobalKey::make(PrimaryBackground::kBoxKeyLabel);
};

}  // namespace

std::shared_ptr<ui::StateBase> PrimaryBackground::createState() const {
  return std::make_shared<PrimaryBackgroundState>();
}

}  // namespace korvel::app
