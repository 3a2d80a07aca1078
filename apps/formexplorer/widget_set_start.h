#pragma once
// What a widget set needs before the first form exists, for the program's lifetime: nothing for
// the native windows of Windows, the application object of Qt.
#include <memory>

namespace formexplorer {

class WidgetSetStart {
  public:
    WidgetSetStart(int& argc, char** argv);
    ~WidgetSetStart();
    WidgetSetStart(const WidgetSetStart&) = delete;
    WidgetSetStart& operator=(const WidgetSetStart&) = delete;

  private:
    struct State;
    std::unique_ptr<State> FState;
};

}  // namespace formexplorer
