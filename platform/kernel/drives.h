#pragma once
// The drive table: which letters exist, what kind of drive each is, which host folder it maps
// onto and its volume label.
//
// By default C: is "/" and every other user-visible mount (removable and optical media, network
// file systems) takes the next free letter from D:. The file named by LUDRANE_DRIVES replaces
// the default; one drive a line:
//     <letter>: <type> <folder or -> [label to the end of the line]     # comment
// type: unknown noroot removable fixed remote cdrom ramdisk, or a number. "-" is a drive
// without a medium, as is a drive whose folder does not exist. A '#' that starts a field starts
// a comment; a folder or label with blanks or '#' in it can be written in double quotes.
// Linux only: on Windows the system itself knows its drives.
#include <optional>
#include <vector>

#include "kernel/windows.h"
#include "rtl/strings.h"

namespace host {

struct TDriveEntry {
    char Letter = 'C';  // 'A'..'Z'
    UINT Type = DRIVE_FIXED;
    String Folder;  // absolute host folder; empty for a drive without medium
    String Label;
};

// Parses a drive table; throws EConvertError "FILE:LINE: reason" for a malformed line or a
// letter given twice.
std::vector<TDriveEntry> ParseDriveTable(const String& text, const String& fileName);
std::vector<TDriveEntry> LoadDriveTableFile(const String& fileName);  // EFOpenError when missing
std::vector<TDriveEntry> DefaultDriveTable();                         // from /proc/self/mountinfo

// The current table, sorted by letter: set by SetDriveTable, else read once from LUDRANE_DRIVES
// or the mounts. A relative LUDRANE_DRIVES names a file in the directory the program started in
// (StartDirectory), wherever it has gone since. A LUDRANE_DRIVES file that cannot be read or
// parsed is reported once on standard error and the mounts are used instead.
const std::vector<TDriveEntry>& DriveTable();
void SetDriveTable(std::vector<TDriveEntry> drives);
void ResetDriveTable();  // forget the table; the next use reads LUDRANE_DRIVES or the mounts again

// The working directory the program had when it was loaded.
const String& StartDirectory();

// The entry of a letter (either case), or none.
const TDriveEntry* FindDrive(char letter);

}  // namespace host
