#pragma once

// The home screen's power button pictures. Each fills a square image of any side; the app
// stacks them in this order and tints the border and the power mark where it needs to.

#include <QImage>

namespace korvel::artwork {

// A deep blue disc with a soft inner light: the button's face.
void drawConnectFace(QImage& image);
// The rim while the tunnel is down: a thin light ring with evenly spaced ticks (tinted by
// the app, so drawn in white shades).
void drawIdleBorder(QImage& image);
// The rim while a start or stop is under way: a bright arc fading round the ring, balanced
// on its centre so that it can turn in place.
void drawBusyBorder(QImage& image);
// The rim while the tunnel is up: a full green ring with a glow.
void drawOnBorder(QImage& image);
// The power mark in white (the app tints it).
void drawPowerOff(QImage& image);
// The power mark in green with a light core: the tunnel is up.
void drawPowerOn(QImage& image);
// The settings gear in white.
void drawSettingsGear(QImage& image);

}  // namespace korvel::artwork
