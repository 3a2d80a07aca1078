#pragma once
// The system's text for an error code (GetLastError) on Windows.
#include "rtl/strings.h"

namespace host {

// The message FormatMessageA gives for code, without its closing line break and full stop;
// empty when the system has none.
String SystemMessageText(unsigned long code);

}  // namespace host
