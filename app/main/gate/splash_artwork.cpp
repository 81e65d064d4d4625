#include "app/main/gate/splash_artwork.h"

#include "app/widgets/indicators.h"

namespace korvel::app {

toolkit::ui::WidgetPtr splashArtwork() { return SplashScreen::create({}); }

}  // namespace korvel::app
