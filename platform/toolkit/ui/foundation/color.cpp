/*
 * Converts, measures and mixes 32-bit colours one channel at a time, and prints them in hex. Both
 * mixing functions take and return straight alpha and build mixed results through fromARGB.
 */
#include "platform/toolkit/ui/foundation/color.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>

namespace korvel::toolkit::ui {

std::uint32_t Color::premultiplied() const {
  const int a = alpha();
  // Adding 127 rounds the integer division to nearest: channel 200 at alpha 128 is 25727 / 255 =
  // 100.
  auto mul = [a](int c) { return std::uint32_t((c * a + 127) / 255); };
  return (std::uint32_t(a) << 24) | (mul(red()) << 16) | (mul(green()) << 8) | mul(blue());
}

double Color::computeLuminance() const {
  auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(red()) + 0.7152 * linear(green()) + 0.0722 * linear(blue());
}

Color Color::lerp(Color a, Color b, double t) {
  // A t outside 0..1 overshoots here, and fromARGB clamps it: 0 to 200 at 1.5 gives 300, stored as
  // 255.
  auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return fromARGB(channel(a.alpha(), b.alpha()), channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

Color Color::alphaBlend(Color fg, Color bg) {
  const int fa = fg.alpha();
  if (fa == 0) return bg;
  if (fa == 255) return fg;
  const int ba = bg.alpha();
  if (ba == 255) {
    // Opaque background: a plain mix keeps the result opaque.
    auto mix = [fa](int f, int b) { return (f * fa + b * (255 - fa) + 127) / 255; };
    return fromARGB(255, mix(fg.red(), bg.red()), mix(fg.green(), bg.green()), mix(fg.blue(), bg.blue()));
  }
  // General source-over in straight alpha.
  const double af = fa / 255.0;
  // The background adds only what the foreground lets through. Zero foreground alpha returned
  // earlier, so out is above zero and can divide. Two alphas of 128 give 192.
  const double ab = ba / 255.0 * (1 - af);
  const double out = af + ab;
  auto mix = [&](int f, int b) { return int(std::lround((f * af + b * ab) / out)); };
  return fromARGB(int(std::lround(out * 255)), mix(fg.red(), bg.red()), mix(fg.green(), bg.green()),
                  mix(fg.blue(), bg.blue()));
}

std::ostream& operator<<(std::ostream& out, const Color& c) {
  // Hex, uppercase and fill persist on a stream, so the caller's settings are restored afterwards.
  const auto flags = out.flags();
  const char fill = out.fill();
  out << "Color(0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << c.value() << ")";
  out.flags(flags);
  out.fill(fill);
  return out;
}

}  // namespace korvel::toolkit::ui
