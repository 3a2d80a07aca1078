// What the file search is the same for on every system: the copy of a record, which shares its
// search and reads the same entry, and the test hook on FindFirst.
#include <mutex>

#include "rtl/files.h"
#include "rtl/find_observer.h"

namespace host {

namespace {

std::mutex gObserverLock;
std::function<void(const String&, int)> gObserver;

}  // namespace

void NotifyFindFirstObserver(const String& mask, int attr) {
    std::function<void(const String&, int)> observer;
    {
        std::lock_guard<std::mutex> guard(gObserverLock);
        observer = gObserver;
    }
    if (observer) observer(mask, attr);
}

void SetFindFirstObserver(std::function<void(const String& mask, int attr)> observer) {
    std::lock_guard<std::mutex> guard(gObserverLock);
    gObserver = std::move(observer);
}

TSearchRec::TSearchRec(const TSearchRec& other)
    : Time(this),
      Size(this),
      Attr(this),
      Name(other.Name),
      ExcludeAttr(other.ExcludeAttr),
      FindHandle(other.FindHandle),
      FEntries(other.FEntries),
      FEntry(other.FEntry),
      FTypeBits(other.FTypeBits) {}

TSearchRec& TSearchRec::operator=(const TSearchRec& other) {
    Name = other.Name;
    ExcludeAttr = other.ExcludeAttr;
    FindHandle = other.FindHandle;
    FEntries = other.FEntries;
    FEntry = other.FEntry;
    FTypeBits = other.FTypeBits;
    return *this;
}

}  // namespace host
