/*
 * Turns a program key into a drawn icon through an asynchronous load. The state starts a request
 * when it is created and again when the key changes, and build draws from the bytes last stored.
 * An answer reaches the state through a weak pointer and is matched against the key now wanted, so
 * late or outdated answers change nothing.
 */
#include "app/pages/settings/app_route_preset_editor/app_route_icon.h"

#include <QByteArray>

#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/effects/clips.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/images/image.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

class AppRouteIconState final : public ui::State<AppRouteIcon> {
 public:
  void initState() override { load(); }

  void didUpdateWidget(const AppRouteIcon& old) override {
    // A new size needs only a rebuild, so the load is tied to the key alone.
    if (old.props.programKey != widget().props.programKey) load();
  }

  ui::WidgetPtr build(ui::BuildContext&) override {
    const double size = widget().props.size;
    ui::WidgetPtr face;
    // Empty bytes count as no icon, just like a missing value.
    if (_bytes && !_bytes->isEmpty()) {
      face = ui::ClipRRect::create(
          {.borderRadius = ui::BorderRadius::circular(size * 0.22),
           .child = ui::Image::memory(*_bytes, {.width = size, .height = size, .fit = ui::BoxFit::contain,
                                                .filterQuality = ui::FilterQuality::medium})});
    } else {
      face = ui::Center::create(
          {.child = ui::Icon::create({.icon = AppIcons::apps, .size = size * 0.8, .color = KorvelPalette::muted})});
    }
    return ui::SizedBox::create({.width = size, .height = size, .child = std::move(face)});
  }

 private:
  // Asks for the icon of the current key; only the latest request may change the face, and
  // the old image stays until it answers.
  void load() {
    const std::string key = widget().props.programKey;
    // Set before the loader is called, so an answer that comes at once already finds its key here.
    _loadingKey = key;
    LoadAppIcon loader = widget().props.loadIcon ? widget().props.loadIcon : AndroidInstalledApps::appIconLoader();
    async::Future<AppIconBytes> icon = loader(key);
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    icon.onComplete([weak, key](const async::Future<AppIconBytes>& done) {
      auto self = std::static_pointer_cast<AppRouteIconState>(weak.lock());
      const bool failed = done.hasError();
      // With a change from key a to b, a late answer for a fails this test and cannot replace b's
      // icon.
      if (!self || !self->mounted() || self->_loadingKey != key) {
        if (failed) done.ignore();
        return;
      }
      std::optional<QByteArray> bytes;
      if (!failed && done.value()) {
        const auto& raw = *done.value();
        // This QByteArray constructor copies the bytes, so the image does not depend on the
        // future's buffer.
        bytes = QByteArray(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()));
      }
      if (failed) done.ignore();
      // A failure or a missing icon stores nullopt, which removes the previous key's image.
      self->setState([&] { self->_bytes = std::move(bytes); });
    });
  }

  std::string _loadingKey;
  std::optional<QByteArray> _bytes;
};

}  // namespace

std::shared_ptr<ui::StateBase> AppRouteIcon::createState() const { return std::make_shared<AppRouteIconState>(); }

}  // namespace korvel::app
