#pragma once

// Colors: the named colours controls and screens use (the standard red and red accent,
// greys, the translucent whites and blacks for text on dark and light backgrounds).
//
//   Container::create({.color = Colors::redAccent, ...});
//   Text::create({.data = "…", .style = TextStyle{.color = Colors::white70}});

#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::toolkit::ui::Colors {

inline constexpr Color transparent{0x00000000};
inline constexpr Color black{0xFF000000};
inline constexpr Color black87{0xDD000000};
inline constexpr Color black54{0x8A000000};
inline constexpr Color black38{0x61000000};
inline constexpr Color black26{0x42000000};
inline constexpr Color black12{0x1F000000};
inline constexpr Color white{0xFFFFFFFF};
inline constexpr Color white70{0xB3FFFFFF};
inline constexpr Color white60{0x99FFFFFF};
inline constexpr Color white54{0x8AFFFFFF};
inline constexpr Color white38{0x62FFFFFF};
inline constexpr Color white24{0x3DFFFFFF};
inline constexpr Color white12{0x1FFFFFFF};
inline constexpr Color white10{0x1AFFFFFF};

// The red swatch: its primary (500) shade and the lighter and darker ones.
inline constexpr Color red{0xFFF44336};
inline constexpr Color red50{0xFFFFEBEE};
inline constexpr Color red100{0xFFFFCDD2};
inline constexpr Color red300{0xFFE57373};
inline constexpr Color red700{0xFFD32F2F};
inline constexpr Color red900{0xFFB71C1C};
inline constexpr Color redAccent{0xFFFF5252};
inline constexpr Color redAccent100{0xFFFF8A80};
inline constexpr Color redAccent400{0xFFFF1744};
inline constexpr Color redAccent700{0xFFD50000};

inline constexpr Color green{0xFF4CAF50};
inline constexpr Color greenAccent{0xFF69F0AE};
inline constexpr Color blue{0xFF2196F3};
inline constexpr Color blueAccent{0xFF448AFF};
inline constexpr Color amber{0xFFFFC107};
inline constexpr Color orange{0xFFFF9800};
inline constexpr Color orangeAccent{0xFFFFAB40};
inline constexpr Color yellow{0xFFFFEB3B};
inline constexpr Color grey{0xFF9E9E9E};
inline constexpr Color grey300{0xFFE0E0E0};
inline constexpr Color grey600{0xFF757575};
inline constexpr Color grey800{0xFF424242};
inline constexpr Color grey900{0xFF212121};

}  // namespace korvel::toolkit::ui::Colors
