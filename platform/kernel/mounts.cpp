/*
 * Reads the system's mount table and picks the mounts a user would regard as drives, with the root
 * as C and the others lettered from D in mount order. ReadMountTable and ParseMountInfo turn the
 * text into mounts; DrivesFromMounts merges mounts stacked on one point and classifies each by
 * file system type, then by the disk's removable flag, then by where it is mounted. Labels come
 * from the by-label links, from probing a device that no link names, or from the share name for
 * network mounts. Files, folders or devices that cannot be opened give empty results instead of
 * exceptions.
 */
#include "kernel/mounts.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace host {

namespace {

// "\040" and friends in mountinfo fields.
String DecodeOctalEscapes(const String& field) {
    String out;
    for (size_t i = 0; i < field.size(); ++i) {
        // The first digit stops at 3 so that the value fits a byte: "\377" is 255. A backslash
        // without three such digits is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
            field[i + 3] >= '0' && field[i + 3] <= '7') {
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// "Disk\x20One" in by-label names.
String DecodeHexEscapes(const String& name) {
    String out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            // Both characters are known to be hex digits here, so stoi cannot throw; "20" gives
            // 32, a space.
            out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// True when path is folder or lies below it.
bool IsAtOrBelow(const String& path, const char* folder) {
    size_t n = std::strlen(folder);
    // The character after the prefix must be a slash, so "/dev/shm" lies below "/dev" but
    // "/devices" does not.
    return path.compare(0, n, folder) == 0 && (path.size() == n || path[n] == '/');
}

bool IsOneOf(const String& s, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (s == w) return true;
    return false;
}

bool IsNetworkFs(const String& type) {
    return IsOneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "sshfs", "afs",
                          "ncpfs", "9p", "virtiofs", "ceph", "glusterfs", "fuse.glusterfs"});
}

bool IsOpticalFs(const String& type) {
    return IsOneOf(type, {"iso9660", "udf"});
}

bool IsRamFs(const String& type) {
    return IsOneOf(type, {"tmpfs", "ramfs"});
}

// Folders where the system keeps its own mounts.
bool IsSystemMountPoint(const String& mountPoint) {
    // Must come before the list, whose "/run" would also catch the media mounted there.
    if (IsAtOrBelow(mountPoint, "/run/media")) return false;
    for (const char* folder :
         {"/proc", "/sys", "/dev", "/run", "/boot", "/snap", "/var/snap", "/var/lib/docker",
          "/var/lib/containers", "/var/lib/kubelet", "/tmp", "/efi"})
        if (IsAtOrBelow(mountPoint, folder)) return true;
    return false;
}

// The number of names in path below folder, or -1 when path does not lie below it.
int DepthBelow(const String& path, const char* folder) {
    size_t n = std::strlen(folder);
    if (path.compare(0, n, folder) != 0 || path.size() <= n + 1 || path[n] != '/') return -1;
    // Counts slashes from the end of folder: "/media/u/DISK" below "/media" has two, so its depth
    // is 2.
    return static_cast<int>(std::count(path.begin() + static_cast<long>(n), path.end(), '/'));
}

// Where users and desktops mount media: /media/LABEL, /media/USER/LABEL, /run/media/USER/LABEL,
// /mnt/NAME and /mnt/GROUP/NAME. Deeper folders belong to whatever mounted them.
bool IsUserMountPoint(const String& mountPoint) {
    for (const char* folder : {"/media", "/run/media", "/mnt"}) {
        int depth = DepthBelow(mountPoint, folder);
        if (depth >= 1 && depth <= 2) return true;
    }
    return false;
}

// Empty when the file cannot be read, which RemovableFlag takes as the sign to look at the parent
// folder.
String ReadFirstLine(const String& file) {
    std::ifstream in(file);
    String line;
    std::getline(in, line);
    return line;
}

// A path that cannot be resolved comes back unchanged.
String RealPath(const String& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? String(resolved) : path;
}

// Device path (/dev/sdb1) -> label, from the by-label links.
std::map<String, String> ReadLabels(const String& byLabel) {
    std::map<String, String> labels;
    DIR* dir = opendir(byLabel.c_str());
    // Without the folder the map is empty and labels are found by probing instead.
    if (!dir) return labels;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        // Keyed by the resolved device, because labelOf resolves the mount's source the same way;
        // two different links to one device then still match.
        labels[RealPath(byLabel + "/" + entry->d_name)] = DecodeHexEscapes(entry->d_name);
    }
    closedir(dir);
    return labels;
}

}  // namespace

// device is the major:minor pair, such as "8:17", which names a folder below sysDevBlock. No value
// means there is no such folder; a folder with no readable flag gives false.
std::optional<bool> RemovableFlag(const String& sysDevBlock, const String& device) {
    if (device.empty() || device.find('/') != String::npos) return std::nullopt;
    const String folder = sysDevBlock + "/" + device;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    // A partition has no flag of its own; ".." from its folder is the disk's.
    String flag = ReadFirstLine(folder + "/removable");
    if (flag.empty()) flag = ReadFirstLine(folder + "/../removable");
    return flag == "1";
}

String FileSystemLabel(const String& device) {
    blkid_probe probe = blkid_new_probe_from_filename(device.c_str());
    if (!probe) return String();
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL);
    String label;
    const char* value = nullptr;
    size_t length = 0;
    // Only 0 means a clear result; nothing found and conflicting signatures both leave the label
    // empty. The length counts the terminator, hence the strnlen.
    if (blkid_do_safeprobe(probe) == 0 &&
        blkid_probe_lookup_value(probe, "LABEL", &value, &length) == 0 && value)
        label.assign(value, strnlen(value, length));
    // value points into the probe's memory, so the label is copied before the probe is freed.
    blkid_free_probe(probe);
    return label;
}

String ShareName(const String& source) {
    String s = source;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    if (s.size() > 2 && (s.compare(0, 2, "//") == 0 || s.compare(0, 2, "\\\\") == 0)) {
        // A Windows-style share: the name after the server, whatever folder of it is mounted.
        const char* separators = s[0] == '/' ? "/" : "\\";
        size_t server = s.find_first_of(separators, 2);
        if (server == String::npos) return s.substr(2);
        size_t end = s.find_first_of(separators, server + 1);
        // For "//srv/share/dir" server is 5 and end is 11, so 5 characters from 6 give "share".
        return s.substr(server + 1, end == String::npos ? String::npos : end - server - 1);
    }
    // The last part names other sources: "host:/export/music" gives "music". "pi@box:/" has lost
    // its slash above, ends in the colon and gives "box".
    size_t cut = s.find_last_of("/:");
    if (cut == String::npos) return s;
    if (cut + 1 < s.size()) return s.substr(cut + 1);
    // "host:" exports its whole tree: the host names it.
    String host = s.substr(0, cut);
    size_t at = host.find('@');
    return at == String::npos ? host : host.substr(at + 1);
}

std::vector<TMount> ParseMountInfo(const String& text) {
    std::vector<TMount> mounts;
    std::istringstream in(text);
    String line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<String> f;
        String field;
        while (fields >> field) f.push_back(field);
        // id parent major:minor root mountpoint options [optional...] - fstype source superopts
        auto dash = std::find(f.begin(), f.end(), "-");
        // The dash has to follow the six fixed fields and be followed by a type and a source; a
        // line of another shape is skipped without failing the rest.
        if (f.size() < 7 || dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 3) continue;
        TMount m;
        m.Device = f[2];
        // Decoded only after the line was split: a blank in a folder name is escaped in the file,
        // and decoding it earlier would cut the field in two.
        m.MountPoint = DecodeOctalEscapes(f[4]);
        m.FsType = *(dash + 1);
        m.Source = DecodeOctalEscapes(*(dash + 2));
        mounts.push_back(std::move(m));
    }
    return mounts;
}

// A file that cannot be opened gives no mounts, which leaves DrivesFromMounts with C alone and no
// label.
std::vector<TMount> ReadMountTable(const String& mountInfoFile) {
    std::ifstream in(mountInfoFile);
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMountInfo(text.str());
}

std::vector<TDriveEntry> DrivesFromMounts(const std::vector<TMount>& mounts,
                                          const String& sysDevBlock, const String& byLabel) {
    const std::map<String, String> labels = ReadLabels(byLabel);
    auto labelOf = [&](const TMount& m) -> String {
        // Sources such as "tmpfs" name no device, so there is nothing to resolve or probe.
        if (m.Source.empty() || m.Source[0] != '/') return String();
        const String device = RealPath(m.Source);
        auto found = labels.find(device);
        // The probe has to open the device, so it is used only when no link gives the label.
        return found == labels.end() ? FileSystemLabel(device) : found->second;
    };

    // A mount point mounted over keeps its place but takes the later mount.
    std::vector<TMount> visible;
    for (const TMount& m : mounts) {
        // Replacing in place keeps the position in the list, and with it the order in which
        // letters are handed out.
        auto same = std::find_if(visible.begin(), visible.end(),
                                 [&](const TMount& v) { return v.MountPoint == m.MountPoint; });
        if (same != visible.end())
            *same = m;
        else
            visible.push_back(m);
    }

    std::vector<TDriveEntry> drives;
    // C exists even when the mounts list no root; only its label depends on finding one.
    TDriveEntry system;
    system.Letter = 'C';
    system.Type = DRIVE_FIXED;
    system.Folder = "/";
    for (const TMount& m : visible)
        if (m.MountPoint == "/") system.Label = labelOf(m);
    drives.push_back(system);

    char next = 'D';
    for (const TMount& m : visible) {
        // D to Z allow 23 drives; mounts after those get no letter.
        if (next > 'Z') break;
        if (m.MountPoint == "/" || m.MountPoint.empty() || m.MountPoint[0] != '/' ||
            IsSystemMountPoint(m.MountPoint))
            continue;
        const bool blockDevice = !m.Source.empty() && m.Source[0] == '/';  // a device node
        TDriveEntry d;
        // Tested before anything that uses blockDevice, because a share such as "//srv/music" also
        // starts with a slash and would pass for a device node.
        if (IsNetworkFs(m.FsType)) {
            d.Type = DRIVE_REMOTE;
            d.Label = ShareName(m.Source);
        } else if (IsOpticalFs(m.FsType)) {
            d.Type = DRIVE_CDROM;
            d.Label = labelOf(m);
        } else if (blockDevice && RemovableFlag(sysDevBlock, m.Device).value_or(false)) {
            d.Type = DRIVE_REMOVABLE;
            d.Label = labelOf(m);
        } else if (IsUserMountPoint(m.MountPoint) && blockDevice) {
            d.Type = DRIVE_FIXED;
            d.Label = labelOf(m);
        } else if (IsUserMountPoint(m.MountPoint) && IsRamFs(m.FsType)) {
            d.Type = DRIVE_RAMDISK;
        } else {
            continue;
        }
        // The letter is taken only once the mount is accepted, so skipped mounts leave no gaps.
        d.Letter = next++;
        d.Folder = m.MountPoint;
        drives.push_back(std::move(d));
    }
    return drives;
}

}  // namespace host
