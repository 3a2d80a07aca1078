/*
 * Holds Qt's QApplication for as long as the WidgetSetStart lives, passing argc by reference
 * because Qt keeps it.
 */
#include <QApplication>

#include "widget_set_start.h"

namespace formexplorer {

struct WidgetSetStart::State {
    QApplication App;
    State(int& argc, char** argv) : App(argc, argv) {}
};

WidgetSetStart::WidgetSetStart(int& argc, char** argv)
    : FState(std::make_unique<State>(argc, argv)) {}

WidgetSetStart::~WidgetSetStart() = default;

}  // namespace formexplorer
