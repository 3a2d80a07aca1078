/*
 * Walks the parent chain comparing record addresses, so a class inherits from itself.
 */
#include "classes/typinfo.h"

namespace host {

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
    for (const TClassInfo* info = this; info; info = info->Parent)
        if (info == &other) return true;
    return false;
}

}  // namespace host
