#include "platform/toolkit/ui/foundation/color.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::toolkit::ui {
namespace {

TEST(ColorTest, ChannelsAndOpacity) {
  const Color c(0x803DDC84);
  EXPECT_EQ(c.alpha(), 0x80);
  EXPECT_EQ(c.red(), 0x3D);
  EXPECT_EQ(c.green(), 0xDC);
  EXPECT_EQ(c.blue(), 0x84);
  EXPECT_EQ(c.withOpacity(1.0), Color(0xFF3DDC84));
  EXPECT_EQ(c.withOpacity(0.5).alpha(), 128);
  EXPECT_EQ(c.withOpacity(7.0).alpha(), 255) << "clamped";
  EXPECT_EQ(c.withAlpha(300).alpha(), 255) << "clamped";
  EXPECT_EQ(Color::fromARGB(255, 1, 2, 3), Color(0xFF010203));
  EXPECT_EQ(Color::fromRGBO(1, 2, 3, 0.0), Color(0x00010203));
  EXPECT_EQ(c.toQColor().alpha(), 0x80);
  EXPECT_EQ(Color::fromQColor(c.toQColor()), c);
}

TEST(ColorTest, LerpAndBlend) {
  struct Case {
    Color a;
    Color b;
    double t;
    Color expected;
  };
  for (const Case& k : std::vector<Case>{
           {Color(0xFF000000), Color(0xFFFFFFFF), 0.0, Color(0xFF000000)},
           {Color(0xFF000000), Color(0xFFFFFFFF), 1.0, Color(0xFFFFFFFF)},
           {Color(0xFF000000), Color(0xFFFF0080), 0.5, Color(0xFF800040)},
           {Color(0x00000000), Color(0xFF0000FF), 0.5, Color(0x80000080)},
           {Color(0xFF000000), Color(0xFFFFFFFF), 1.5, Color(0xFFFFFFFF)},  // overshoot clamps
       }) {
    EXPECT_EQ(Color::lerp(k.a, k.b, k.t), k.expected) << k.a << " " << k.b << " " << k.t;
  }
  EXPECT_EQ(Color::alphaBlend(Color(0x80FFFFFF), Color(0xFF000000)), Color(0xFF808080));
  EXPECT_EQ(Color::alphaBlend(Color(0x00FFFFFF), Color(0x40102030)), Color(0x40102030));
  EXPECT_EQ(Color(0x80FF0000).premultiplied(), 0x80800000u);
  EXPECT_NEAR(Color(0xFFFFFFFF).computeLuminance(), 1.0, 1e-9);
  EXPECT_NEAR(Color(0xFF000000).computeLuminance(), 0.0, 1e-9);
}

}  // namespace
}  // namespace korvel::toolkit::ui
