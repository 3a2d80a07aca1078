#pragma once
// Failures that end the start of the explorer. They always go to standard error; started from
// a desktop menu nobody reads that, so with a window system at hand they show in a message box
// as well (never on a platform that draws into memory, where the box would wait for nobody).
#include <string>
#include <vector>

namespace explorer {

class StartupErrors {
  public:
    // qtArguments: argv[0] and the arguments for Qt, then a null (they pick the platform).
    StartupErrors(std::vector<char*> qtArguments, bool boxes)
        : FQtArguments(std::move(qtArguments)), FBoxes(boxes) {}
    bool ShowsBoxes() const { return FBoxes; }
    // Prints "ludrane-explorer: message" and, with boxes, shows it and waits for the user.
    void Report(const std::string& message);

  private:
    std::vector<char*> FQtArguments;
    bool FBoxes;
};

}  // namespace explorer
