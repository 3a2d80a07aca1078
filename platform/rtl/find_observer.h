#pragma once
// The run-time's side of SetFindFirstObserver (rtl/files.h): every FindFirst calls it first.
#include "rtl/strings.h"

namespace host {

void NotifyFindFirstObserver(const String& mask, int attr);

}  // namespace host
