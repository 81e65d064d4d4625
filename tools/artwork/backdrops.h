#pragma once

// The full-screen pictures: the splash's glow, the two page backgrounds, and the splash
// logo (the mark in a soft halo). Each fills the image it is given, whatever its size.

#include <QImage>

namespace korvel::artwork {

// Light that rises from the top and a violet glow low on one side, fading to clear, laid
// over the splash colour by the app.
void drawSplashGlow(QImage& image);
// The plain page: the base colour with a soft light at the top and two faint sweeping
// bands across it.
void drawSimpleBackground(QImage& image);
// The home page: the base colour with rings spreading from the upper middle, where the
// power button stands.
void drawCircleBackground(QImage& image);
// The mark in a halo, on a clear square.
void drawSplashLogo(QImage& image);
// The mark alone, filling the image (whose sides keep the mark's 158 : 211).
void drawLogo(QImage& image);

}  // namespace korvel::artwork
