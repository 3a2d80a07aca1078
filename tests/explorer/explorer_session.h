#pragma once
// What the explorer's tests share: where the program is, a drive table of temporary folders,
// and the reading of the explorer's log and geometry files.
#include <functional>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace explorertest {

std::string ExplorerBinary();

// Two drives: C: (fixed, label "Work") on a temporary folder with the folders Alpha (three
// files, one of them hidden) and Beta (one subfolder, no files), and D:, a CD-ROM drive without
// a medium.
class TwoDriveMachine {
  public:
    TwoDriveMachine();
    const std::string& TableFile() const { return FTableFile; }
    std::string File(const std::string& name) const { return (FDir.path() / name).string(); }

    static constexpr int kAlphaFiles = 3;
    static constexpr int kAlphaBytes = 100 + 5000 + 7;
    static const std::vector<std::string>& AlphaListNames();  // as the list shows them

  private:
    testsupport::TempDir FDir;
    std::string FTableFile;
};

using Fields = std::vector<std::string>;

// Each line of a tab-separated file as its fields; no lines when the file is missing.
std::vector<Fields> ReadFields(const std::string& fileName);

// Polls until test() holds or timeoutMs has passed; returns test()'s last result.
bool WaitUntil(const std::function<bool()>& test, int timeoutMs);

// The first line of the file whose fields start with the given ones, or an empty list.
Fields FindLine(const std::string& fileName, const Fields& prefix);

}  // namespace explorertest
