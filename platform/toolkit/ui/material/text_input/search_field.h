#pragma once

// SearchField: a rounded, filled TextField with a search icon, a hint, the search action
// on the keyboard and a clear button while there is text.
//
//   SearchField::create({.controller = query, .hintText = "Search locations",
//                        .onChanged = [&](const std::string& q) { filter(q); }})
//
// The clear button empties the text and reports the change through onChanged.

#include "platform/toolkit/ui/material/text_input/text_field.h"

namespace korvel::toolkit::ui {

struct SearchFieldProps {
  KeyRef key;
  std::shared_ptr<TextEditingController> controller;
  FocusNodePtr focusNode;
  std::string hintText = "Search";
  bool autofocus = false;
  std::function<void(const std::string&)> onChanged;
  std::function<void(const std::string&)> onSubmitted;
};

class SearchField final : public PropsWidget<SearchField, StatefulWidget, SearchFieldProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

}  // namespace korvel::toolkit::ui
