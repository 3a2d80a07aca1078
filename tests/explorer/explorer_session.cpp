/*
 * Builds the temporary drives the tests run the explorer on and reads back the tab-separated files
 * it writes. FindLine parses the whole file anew through ReadFields on each call, so it can be
 * polled by WaitUntil while the explorer is still writing.
 */
#include "explorer_session.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace explorertest {

std::string ExplorerBinary() {
    return LUDRANE_BINARY_DIR "/apps/explorer/ludrane-explorer";
}

TwoDriveMachine::TwoDriveMachine() {
    // The sizes must add up to kAlphaBytes: 100 + 5000 + 7 = 5107.
    FDir.file("c/Alpha/Notes.TXT", 100);
    FDir.file("c/Alpha/data.bin", 5000);
    FDir.file("c/Alpha/.hidden", 7);
    FDir.mkdir("c/Beta/Inner");
    FDir.file("c/root.txt", 1);
    FTableFile = File("drives.txt");
    std::ofstream table(FTableFile);
    table << "# test machine\n"
          << "C: fixed " << File("c") << " Work\n"
          << "D: cdrom -\n";
}

const std::vector<std::string>& TwoDriveMachine::AlphaListNames() {
    static const std::vector<std::string> names{".hidden", "data.bin", "notes.txt"};
    return names;
}

std::vector<Fields> ReadFields(const std::string& fileName) {
    std::vector<Fields> lines;
    std::ifstream in(fileName);
    std::string line;
    while (std::getline(in, line)) {
        Fields fields;
        std::stringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\t')) fields.push_back(field);
        // getline gives nothing after a final tab, so the empty last field is added here: "a", tab
        // gives two fields.
        if (!line.empty() && line.back() == '\t') fields.emplace_back();
        lines.push_back(std::move(fields));
    }
    return lines;
}

bool WaitUntil(const std::function<bool()>& test, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!test()) {
        // One last try, in case the condition came true during the sleep.
        if (std::chrono::steady_clock::now() >= deadline) return test();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

Fields FindLine(const std::string& fileName, const Fields& prefix) {
    for (const auto& fields : ReadFields(fileName)) {
        // std::equal would read past the end of a shorter line.
        if (fields.size() < prefix.size()) continue;
        if (std::equal(prefix.begin(), prefix.end(), fields.begin())) return fields;
    }
    return {};
}

}  // namespace explorertest
