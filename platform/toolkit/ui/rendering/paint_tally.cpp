#include "platform/toolkit/ui/rendering/paint_tally.h"

#include <algorithm>

#include "platform/toolkit/ui/rendering/render_object.h"

namespace korvel::toolkit::ui {
namespace {

thread_local PaintTally* tCurrent = nullptr;

}  // namespace

PaintTally::PaintTally() : _outer(tCurrent) { tCurrent = this; }

PaintTally::~PaintTally() { tCurrent = _outer; }

std::size_t PaintTally::paints(const RenderObject& node) const {
  const auto found = _paints.find(&node);
  return found == _paints.end() ? 0 : found->second;
}

void PaintTally::clear() {
  _paints.clear();
  _boundaries.clear();
  _marks.clear();
  _totalPaints = 0;
}

PaintTally* PaintTally::current() { return tCurrent; }

void PaintTally::notePaint(const RenderObject& node) {
  PaintTally* tally = tCurrent;
  if (tally == nullptr) return;
  ++tally->_paints[&node];
  ++tally->_totalPaints;
  if (node.isRepaintBoundary() &&
      std::find(tally->_boundaries.begin(), tally->_boundaries.end(), &node) == tally->_boundaries.end()) {
    tally->_boundaries.push_back(&node);
  }
}

void PaintTally::noteMark(const RenderObject& origin, const RenderObject& boundary, bool fromLayout) {
  PaintTally* tally = tCurrent;
  if (tally == nullptr) return;
  std::string path;
  for (const RenderObject* node = &origin; node != nullptr; node = node->parent()) {
    if (!path.empty()) path += " / ";
    path += node->debugName();
    if (!node->debugCreator().empty()) path += " <" + node->debugCreator() + ">";
    if (node == &boundary) break;
  }
  tally->_marks.push_back(Mark{.origin = &origin, .boundary = &boundary, .path = std::move(path), .fromLayout = fromLayout});
}

}  // namespace korvel::toolkit::ui
