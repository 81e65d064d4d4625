#include "app/pages/settings/tray/native_menus_locale.h"

#include "app/services/tray/desktop_tray.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class NativeMenusLocaleState final : public ui::State<NativeMenusLocale> {
 public:
  void didChangeDependencies() override {
    std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(context());
    if (!texts || !DesktopTray::supported()) return;
    DesktopTray& tray = DesktopTray::instance();
    const bool sameLocale = _lastLocale && *_lastLocale == texts->locale();
    if (sameLocale) {
      // New texts of the same language (a reload): the menu follows when they change it.
      if (texts != _lastTexts) tray.setLocalizations(texts);
      _lastTexts = texts;
      return;
    }
    _lastLocale = texts->locale();
    _lastTexts = texts;
    NativeMenusLocale::relabelOtherNativeMenus();
    // The tray keeps the texts even before it is initialised, so its first menu is in the
    // app's language.
    tray.setLocalizations(texts, /*refresh=*/false);
    if (tray.initialised()) tray.relabel();
  }

  ui::WidgetPtr build(ui::BuildContext&) override { return widget().props.child; }

 private:
  std::optional<toolkit::l10n::Locale> _lastLocale;
  std::shared_ptr<const toolkit::l10n::Localizations> _lastTexts;
};

}  // namespace

std::shared_ptr<ui::StateBase> NativeMenusLocale::createState() const {
  return std::make_shared<NativeMenusLocaleState>();
}

}  // namespace korvel::app
