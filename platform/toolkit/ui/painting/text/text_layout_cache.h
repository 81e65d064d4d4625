#pragma once

// TextLayoutCache: laid-out text kept between frames. A painter that makes its text
// painters anew every frame (a ring's letters, a badge, a label measured to fit) lays out
// the same text, style and width again each time; the cache answers that layout instead.
// The key holds everything a layout depends on: the span tree (text and styles), the
// paragraph settings, the font registry, the width constraints and the locale. Layouts are
// measured on a device of their own (text_measure_device.h), so the screen's pixel ratio
// is not part of them.
//
// One cache per thread (laid-out text is not shared between threads), bounded in entries,
// the least recently used going first. Everything in it is dropped when fonts change
// (fontsChanged(): a registry installed, a font file loaded, the system's fonts reloaded).

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QLocale>

#include "platform/toolkit/ui/painting/text/text_painter.h"

namespace korvel::toolkit::ui {

// What TextPainter::layout() computes, shared between the painters that laid out the same
// text; never changed once in the cache.
struct LaidOutText;

struct TextLayoutKey {
  std::optional<TextSpan> text;
  TextAlign align = TextAlign::start;
  TextDirection direction = TextDirection::ltr;
  double scale = 1.0;
  std::optional<int> maxLines;
  std::optional<std::string> ellipsis;
  std::optional<StrutStyle> strut;
  TextWidthBasis widthBasis = TextWidthBasis::parent;
  std::shared_ptr<const FontRegistry> registry;
  std::vector<PlaceholderDimensions> placeholders;
  double minWidth = 0;
  double maxWidth = 0;
  QLocale locale;

  bool operator==(const TextLayoutKey&) const = default;
  std::size_t hash() const;
};

class TextLayoutCache {
 public:
  static constexpr std::size_t kDefaultMaxEntries = 512;

  explicit TextLayoutCache(std::size_t maxEntries = kDefaultMaxEntries) : _maxEntries(maxEntries) {}
  TextLayoutCache(const TextLayoutCache&) = delete;
  TextLayoutCache& operator=(const TextLayoutCache&) = delete;

  // The cache text painters on this thread use.
  static TextLayoutCache& forThisThread();

  // The layout kept for `key` (now the most recently used), or null.
  std::shared_ptr<const LaidOutText> find(const TextLayoutKey& key);
  // Keeps `layout` for `key`, dropping the least recently used past the bound.
  void insert(TextLayoutKey key, std::shared_ptr<const LaidOutText> layout);

  void clear();
  std::size_t size() const { return _entries.size(); }
  std::size_t maxEntries() const { return _maxEntries; }
  void setMaxEntries(std::size_t maxEntries);
  std::uint64_t hits() const { return _hits; }
  std::uint64_t misses() const { return _misses; }

  // Fonts changed: every thread's cache is dropped at its next look-up.
  static void fontsChanged();

 private:
  struct Entry {
    TextLayoutKey key;
    std::size_t hash = 0;
    std::shared_ptr<const LaidOutText> layout;
  };
  using Entries = std::list<Entry>;

  // Drops everything when fonts changed since the last look-up.
  void checkFonts();
  void trim();

  std::size_t _maxEntries;
  Entries _entries;  // most recently used first
  std::unordered_multimap<std::size_t, Entries::iterator> _byHash;
  std::uint64_t _fontGeneration = 0;
  std::uint64_t _hits = 0;
  std::uint64_t _misses = 0;
};

}  // namespace korvel::toolkit::ui
