#pragma once

// PaintTally: while it lives, counts on its thread how often each render object is painted
// and which repaint boundary each paint mark reached, so that a test can say what a frame
// repainted and a developer can find what keeps a page repainting.
//
//   PaintTally tally;                          // counts from here on this thread
//   tester.pump(16ms);
//   tally.paints(ringBoundary);                // how often it was painted
//   tally.paintedBoundaries();                 // the boundaries whose layers were painted
//   for (const auto& m : tally.marks()) ...    // m.path: what marked which boundary
//
// Nodes are identified by address while counted; the tally holds no reference to them, so
// ask about a node only while it is alive. Tallies nest: the innermost one counts.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvel::toolkit::ui {

class RenderObject;

class PaintTally {
 public:
  // A markNeedsPaint: the node it was called on and the boundary (or root) the mark reached.
  struct Mark {
    const RenderObject* origin = nullptr;
    const RenderObject* boundary = nullptr;
    // The nodes from the origin up to the boundary when marked, by name and creator:
    // "RenderImage <Image> / RenderPadding <Padding> / ... / RenderView".
    std::string path;
    // Whether the origin was being laid out (the mark that follows a layout).
    bool fromLayout = false;
  };

  PaintTally();
  ~PaintTally();
  PaintTally(const PaintTally&) = delete;
  PaintTally& operator=(const PaintTally&) = delete;

  // How often `node` was painted (its paint() ran) since the tally began or was cleared.
  std::size_t paints(const RenderObject& node) const;
  // Every paint() counted.
  std::size_t totalPaints() const { return _totalPaints; }
  // The repaint boundaries whose layers were painted, in paint order, each once.
  const std::vector<const RenderObject*>& paintedBoundaries() const { return _boundaries; }
  // Every mark, in order.
  const std::vector<Mark>& marks() const { return _marks; }
  void clear();

  // The thread's tally (null without one). The painting context and the paint marks
  // report to it.
  static PaintTally* current();
  static void notePaint(const RenderObject& node);
  static void noteMark(const RenderObject& origin, const RenderObject& boundary, bool fromLayout);

 private:
  PaintTally* _outer = nullptr;
  std::unordered_map<const RenderObject*, std::size_t> _paints;
  std::vector<const RenderObject*> _boundaries;
  std::vector<Mark> _marks;
  std::size_t _totalPaints = 0;
};

}  // namespace korvel::toolkit::ui
