/*
 * Starts nothing: State is empty and FState stays null throughout.
 */
#include "widget_set_start.h"

namespace formexplorer {

struct WidgetSetStart::State {};

WidgetSetStart::WidgetSetStart(int&, char**) {}

WidgetSetStart::~WidgetSetStart() = default;

}  // namespace formexplorer
