/*
 * Turns the text of a drive table, or the list of mounts, into entries sorted by letter and keeps
 * the current list in one state behind a mutex. A line goes from ParseDriveTable through ParseLine
 * to ParseFields, which takes its fields off one after the other through a shared position; a
 * malformed line ends as an EConvertError with file and line. DriveTable fills the state on first
 * use, SetDriveTable fills it directly, and ResetDriveTable empties it so that the next use loads
 * again. The start directory is captured during static initialisation because a relative table
 * file is resolved against it however late the load happens.
 */
#include "kernel/drives.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "kernel/mounts.h"
#include "rtl/exceptions.h"

namespace host {

namespace {

struct TTypeName {
    const char* Name;
    UINT Type;
};

constexpr TTypeName kTypeNames[] = {
    {"unknown", DRIVE_UNKNOWN}, {"noroot", DRIVE_NO_ROOT_DIR}, {"removable", DRIVE_REMOVABLE},
    {"fixed", DRIVE_FIXED},     {"remote", DRIVE_REMOTE},      {"cdrom", DRIVE_CDROM},
    {"ramdisk", DRIVE_RAMDISK},
};

// A double quote that is never closed.
struct TUnterminatedQuote {};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

void SkipBlanks(const String& line, size_t& at) {
    while (at < line.size() && IsBlank(line[at])) ++at;
}

// The next field: a run of non-blank characters, or a double-quoted text. A '#' that starts a
// field starts a comment.
bool NextField(const String& line, size_t& at, String& field, bool& quoted) {
    SkipBlanks(line, at);
    field.clear();
    quoted = false;
    if (at >= line.size() || line[at] == '#') return false;
    if (line[at] == '"') {
        size_t close = line.find('"', at + 1);
        if (close == String::npos) throw TUnterminatedQuote();
        // For "/mnt/a b" in quotes at position 0 the closing quote is at 9: the field is the 8
        // characters between, and the next field is looked for from 10.
        field = line.substr(at + 1, close - at - 1);
        at = close + 1;
        quoted = true;
        return true;
    }
    size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    field = line.substr(start, at - start);
    return true;
}

// The rest of the line up to a comment, trimmed; quotes around it are removed.
String RestOfLine(const String& line, size_t at) {
    SkipBlanks(line, at);
    if (at < line.size() && line[at] == '"') {
        size_t close = line.find('"', at + 1);
        if (close == String::npos) throw TUnterminatedQuote();
        // Text after the closing quote is not part of the label.
        return line.substr(at + 1, close - at - 1);
    }
    size_t end = at;
    size_t contentEnd = at;
    while (end < line.size()) {
        // A '#' inside a word belongs to the label: from "Disk#1 # spare" the result is "Disk#1",
        // because only the second '#' follows a blank.
        if (line[end] == '#' && (end == at || IsBlank(line[end - 1]))) break;
        if (!IsBlank(line[end])) contentEnd = end + 1;
        ++end;
    }
    return line.substr(at, contentEnd - at);
}

// Takes a type name in any case, else a plain decimal number; type is left untouched when the
// result is false.
bool ParseType(const String& text, UINT& type) {
    String lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const TTypeName& t : kTypeNames)
        if (lower == t.Name) {
            type = t.Type;
            return true;
        }
    // strtoull would accept leading blanks and a sign, so only texts made wholly of digits reach
    // it.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno || value > 0xFFFFFFFFull) return false;
    type = static_cast<UINT>(value);
    return true;
}

// A lone "/" stays: "/mnt/" becomes "/mnt", and "//" becomes "/".
String WithoutTrailingSlashes(String folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

[[noreturn]] void Fail(const String& fileName, int lineNumber, const String& reason) {
    throw EConvertError(fileName + ":" + std::to_string(lineNumber) + ": " + reason);
}

TDriveEntry ParseFields(const String& line, const String& fileName, int lineNumber);

// The field readers know neither file nor line, so they throw TUnterminatedQuote and it is turned
// into the reported error here.
TDriveEntry ParseLine(const String& line, const String& fileName, int lineNumber) {
    try {
        return ParseFields(line, fileName, lineNumber);
    } catch (const TUnterminatedQuote&) {
        Fail(fileName, lineNumber, "unterminated quote");
    }
}

TDriveEntry ParseFields(const String& line, const String& fileName, int lineNumber) {
    size_t at = 0;
    String field;
    bool quoted;
    // The result needs no check: without a field the text is empty and fails the length test
    // below.
    NextField(line, at, field, quoted);
    if (field.size() != 2 || field[1] != ':' || !std::isalpha(static_cast<unsigned char>(field[0])))
        Fail(fileName, lineNumber, "bad drive letter '" + field + "' (expected a letter and ':')");
    TDriveEntry entry;
    entry.Letter = static_cast<char>(std::toupper(static_cast<unsigned char>(field[0])));
    if (!NextField(line, at, field, quoted)) Fail(fileName, lineNumber, "missing drive type");
    if (!ParseType(field, entry.Type))
        Fail(fileName, lineNumber, "unknown drive type '" + field + "'");
    if (!NextField(line, at, field, quoted))
        Fail(fileName, lineNumber, "missing folder (write - for a drive without medium)");
    // Only a bare - means no medium; a quoted one is taken as a folder name and refused as not
    // absolute.
    if (field == "-" && !quoted) {
        entry.Folder.clear();
    } else if (field.empty() || field[0] != '/') {
        Fail(fileName, lineNumber, "folder '" + field + "' is not an absolute path");
    } else {
        entry.Folder = WithoutTrailingSlashes(field);
    }
    entry.Label = RestOfLine(line, at);
    return entry;
}

// Lock guards both other members. Loaded is kept apart from Drives because an empty table is a
// valid one and must not cause another load.
struct TTableState {
    std::mutex Lock;
    bool Loaded = false;
    std::vector<TDriveEntry> Drives;
};

TTableState& State() {
    static TTableState state;
    return state;
}

// Stable, so entries with the same letter, which SetDriveTable does not refuse, keep their given
// order and FindDrive returns the first.
void SortByLetter(std::vector<TDriveEntry>& drives) {
    std::stable_sort(drives.begin(), drives.end(), [](const TDriveEntry& a, const TDriveEntry& b) {
        return a.Letter < b.Letter;
    });
}

// A static inside a function, so that initialisers of other units can ask for it before this
// unit's own have run. Empty when getcwd fails.
String& StartDirectoryStore() {
    static String folder = [] {
        char buffer[PATH_MAX];
        return getcwd(buffer, sizeof buffer) ? String(buffer) : String();
    }();
    return folder;
}

// Read while the program loads, before it can change its directory.
const bool gStartDirectoryKnown = !StartDirectoryStore().empty();

// LUDRANE_DRIVES when set, else the mounts. A relative file name means a file in the directory
// the program started in. A table file that cannot be read is reported once on standard error
// and the mounts are used, so that a wrong setting leaves the program usable.
std::vector<TDriveEntry> LoadConfiguredTable() {
    const char* file = std::getenv("LUDRANE_DRIVES");
    if (file && *file) {
        String path = file;
        // Started in /home/u, "tables/d.txt" becomes "/home/u/tables/d.txt". With the start
        // directory unknown the name stays relative to the current one.
        if (path[0] != '/' && gStartDirectoryKnown) path = StartDirectory() + "/" + path;
        try {
            return LoadDriveTableFile(path);
        } catch (const Exception& e) {
            std::fprintf(stderr, "ludrane: %s; using the mounted file systems instead\n", e.what());
        }
    }
    return DefaultDriveTable();
}

}  // namespace

const String& StartDirectory() {
    return StartDirectoryStore();
}

std::vector<TDriveEntry> ParseDriveTable(const String& text, const String& fileName) {
    std::vector<TDriveEntry> drives;
    std::istringstream in(text);
    String line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Files with CRLF line ends would otherwise carry the '\r' into the label, as RestOfLine
        // trims only blanks and tabs.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t at = 0;
        SkipBlanks(line, at);
        if (at >= line.size() || line[at] == '#') continue;
        TDriveEntry entry = ParseLine(line, fileName, lineNumber);
        // Letters are already in upper case here, so "d:" after "D:" counts as given twice.
        for (const TDriveEntry& earlier : drives)
            if (earlier.Letter == entry.Letter)
                Fail(fileName, lineNumber, String("drive ") + entry.Letter + ": given twice");
        drives.push_back(std::move(entry));
    }
    SortByLetter(drives);
    return drives;
}

std::vector<TDriveEntry> LoadDriveTableFile(const String& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        // Saved first, because building the message may change errno.
        int error = errno;
        throw EFOpenError("cannot open drive table " + fileName + ": " + std::strerror(error));
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseDriveTable(text.str(), fileName);
}

std::vector<TDriveEntry> DefaultDriveTable() {
    return DrivesFromMounts(ReadMountTable(kMountInfoFile), kSysDevBlock, kByLabel);
}

const std::vector<TDriveEntry>& DriveTable() {
    TTableState& s = State();
    // Held during the load too, so threads that arrive together load once. The mutex is not
    // recursive: nothing called by the load may use DriveTable or FindDrive.
    std::lock_guard<std::mutex> guard(s.Lock);
    if (!s.Loaded) {
        s.Drives = LoadConfiguredTable();
        SortByLetter(s.Drives);
        s.Loaded = true;
    }
    return s.Drives;
}

void SetDriveTable(std::vector<TDriveEntry> drives) {
    // Brings entries to the form the parser produces, upper-case letters and no trailing slashes,
    // which FindDrive relies on.
    for (TDriveEntry& d : drives) {
        d.Letter = static_cast<char>(std::toupper(static_cast<unsigned char>(d.Letter)));
        if (!d.Folder.empty()) d.Folder = WithoutTrailingSlashes(d.Folder);
    }
    SortByLetter(drives);
    TTableState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.Drives = std::move(drives);
    // Set for an empty list as well, so that a table without drives is not replaced by the mounts.
    s.Loaded = true;
}

void ResetDriveTable() {
    TTableState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.Drives.clear();
    s.Loaded = false;
}

// The pointer leads into the shared table, so it is good only until SetDriveTable or
// ResetDriveTable changes that table.
const TDriveEntry* FindDrive(char letter) {
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const TDriveEntry& d : DriveTable())
        if (d.Letter == upper) return &d;
    return nullptr;
}

}  // namespace host
