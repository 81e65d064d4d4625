#include "platform/toolkit/ui/painting/blend_mode.h"

namespace korvel::toolkit::ui {

QPainter::CompositionMode toCompositionMode(BlendMode mode) {
  switch (mode) {
    case BlendMode::clear: return QPainter::CompositionMode_Clear;
    case BlendMode::src: return QPainter::CompositionMode_Source;
    case BlendMode::dst: return QPainter::CompositionMode_Destination;
    case BlendMode::srcOver: return QPainter::CompositionMode_SourceOver;
    case BlendMode::dstOver: return QPainter::CompositionMode_DestinationOver;
    case BlendMode::srcIn: return QPainter::CompositionMode_SourceIn;
    case BlendMode::dstIn: return QPainter::CompositionMode_DestinationIn;
    case BlendMode::srcOut: return QPainter::CompositionMode_SourceOut;
    case BlendMode::dstOut: return QPainter::CompositionMode_DestinationOut;
    case BlendMode::srcATop: return QPainter::CompositionMode_SourceAtop;
    case BlendMode::dstATop: return QPainter::CompositionMode_DestinationAtop;
    case BlendMode::xorMode: return QPainter::CompositionMode_Xor;
    case BlendMode::plus: return QPainter::CompositionMode_Plus;
    case BlendMode::modulate: return QPainter::CompositionMode_Multiply;
    case BlendMode::screen: return QPainter::CompositionMode_Screen;
    case BlendMode::overlay: return QPainter::CompositionMode_Overlay;
    case BlendMode::darken: return QPainter::CompositionMode_Darken;
    case BlendMode::lighten: return QPainter::CompositionMode_Lighten;
    case BlendMode::colorDodge: return QPainter::CompositionMode_ColorDodge;
    case BlendMode::colorBurn: return QPainter::CompositionMode_ColorBurn;
    case BlendMode::hardLight: return QPainter::CompositionMode_HardLight;
    case BlendMode::softLight: return QPainter::CompositionMode_SoftLight;
    case BlendMode::difference: return QPainter::CompositionMode_Difference;
    case BlendMode::exclusion: return QPainter::CompositionMode_Exclusion;
    case BlendMode::multiply: return QPainter::CompositionMode_Multiply;
  }
  return QPainter::CompositionMode_SourceOver;
}

}  // namespace korvel::toolkit::ui
