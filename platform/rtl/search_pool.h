#pragma once
// A few threads that examine the entries of a folder in parallel: stat and the DOS attribute
// cost a system call each, and a large folder is read several times faster when they overlap.
#include <cstddef>
#include <functional>

namespace host {

class TSearchPool {
  public:
    virtual ~TSearchPool() = default;
    // Calls work(i) for every i below count and returns when all calls are done. Small counts
    // run on the calling thread.
    virtual void ForEach(size_t count, const std::function<void(size_t)>& work) = 0;
};

TSearchPool& SearchPool();

}  // namespace host
