#include "extctrls/filectrl.h"

namespace host {

namespace {
int StartCount = 0;
}

// Several packages may list the unit; it is up while any of them has it started.
void FileCtrlInitialization() {
    ++StartCount;
}
void FileCtrlFinalization() {
    if (StartCount > 0) --StartCount;
}
int FileCtrlStartCount() {
    return StartCount;
}

}  // namespace host
