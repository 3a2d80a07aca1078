#pragma once
// The application and the screen: message processing, exception handling, the cursor.
#include <chrono>
#include <exception>

#include "classes/classes.h"

namespace host {

using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crHourGlass = -11;

// Screen->Cursor is the cursor of all the application's windows, over each window's own;
// crDefault gives every window its own cursor back.
class TScreen {
  public:
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor cursor);

  private:
    TCursor FCursor = crDefault;
};

using TExceptionEvent = TEvent<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
  public:
    TApplication() : TComponent(nullptr) {}
    ~TApplication() override;

    // Delivers every posted event (queued calls, input sent to widgets) at once; a whole pass
    // of the event loop, with timers, window-system input and repaints, runs at most once a
    // millisecond (and after a costly pass, not before four times its length has gone by), so
    // that calling this after every item of a long job costs next to nothing.
    void ProcessMessages();
    // Gives an exception that reached the message loop to OnException, or, without a handler,
    // reports it on standard error (never a modal dialog). Never raises: when the handler
    // raises, both exceptions are reported on standard error.
    void HandleException(const std::exception& E) noexcept;
    // Runs the message loop until the last window closes or Terminate is called.
    int Run();
    void Terminate();

    TExceptionEvent OnException;

  private:
    std::chrono::steady_clock::time_point FNextPass{};
};

extern TApplication* Application;
extern TScreen* Screen;

}  // namespace host
