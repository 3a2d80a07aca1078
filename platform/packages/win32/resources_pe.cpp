// The resources of a Windows module, read with the system's resource functions from the
// module mapped as a data file, so that none of its code runs.
#include <windows.h>

#include <cstring>

#include "packages/resources.h"

namespace host {

namespace {

class TDataModule {
  public:
    explicit TDataModule(const std::string& path)
        : FModule(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        if (!FModule) throw EResourceError(path + ": not a Windows module");
    }
    ~TDataModule() { FreeLibrary(FModule); }
    TDataModule(const TDataModule&) = delete;
    TDataModule& operator=(const TDataModule&) = delete;
    ::HMODULE Handle() const { return FModule; }

  private:
    ::HMODULE FModule;
};

// The bytes of one resource; empty when the module has none of that type and name.
std::string Bytes(::HMODULE module, const char* name, const char* type) {
    HRSRC found = FindResourceA(module, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return {};
    return std::string(static_cast<const char*>(data), size);
}

BOOL CALLBACK AddName(::HMODULE, LPCSTR, LPSTR name, LONG_PTR list) {
    if (!IS_INTRESOURCE(name)) reinterpret_cast<std::vector<std::string>*>(list)->push_back(name);
    return TRUE;
}

// The names of the module's resources of a type (named ones only: ours are all named).
std::vector<std::string> NamesOf(::HMODULE module, const char* type) {
    std::vector<std::string> names;
    EnumResourceNamesA(module, type, AddName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

uint16_t U16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) |
                                 (static_cast<unsigned char>(s[at + 1]) << 8));
}

void PutU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// An icon group and its images put back together as the icon file it was made from: the
// directory, whose entries name each image's place in the file instead of its resource
// number, then the images in order.
std::string IconFile(::HMODULE module, const std::string& path, const std::string& group) {
    constexpr size_t kHeader = 6, kGroupEntry = 14, kFileEntry = 16;
    const std::string dir = Bytes(module, group.c_str(), RT_GROUP_ICON);
    if (dir.size() < kHeader) throw EResourceError(path + ": icon group " + group + " truncated");
    const uint16_t count = U16(dir, 4);
    if (dir.size() < kHeader + count * kGroupEntry)
        throw EResourceError(path + ": icon group " + group + " truncated");
    std::string file = dir.substr(0, kHeader), images;
    uint32_t offset = static_cast<uint32_t>(kHeader + count * kFileEntry);
    for (uint16_t i = 0; i < count; ++i) {
        const size_t entry = kHeader + i * kGroupEntry;
        const std::string image = Bytes(module, MAKEINTRESOURCEA(U16(dir, entry + 12)), RT_ICON);
        if (image.empty())
            throw EResourceError(path + ": an image of icon " + group + " is missing");
        file += dir.substr(entry, 8);  // size, colours, planes, bits per pixel
        PutU32(file, static_cast<uint32_t>(image.size()));
        PutU32(file, offset);
        offset += static_cast<uint32_t>(image.size());
        images += image;
    }
    return file + images;
}

}  // namespace

TResources ReadLinkedResources(const std::string& path, const std::string& bytes) {
    if (bytes.compare(0, 2, "MZ") != 0) throw EResourceError(path + ": not a Windows module");
    TDataModule module(path);
    TResources resources;
    for (const std::string& name : NamesOf(module.Handle(), RT_RCDATA))
        resources.push_back({name, Bytes(module.Handle(), name.c_str(), RT_RCDATA)});
    for (const std::string& name : NamesOf(module.Handle(), RT_GROUP_ICON))
        resources.push_back({name, IconFile(module.Handle(), path, name)});
    const std::string version =
        Bytes(module.Handle(), MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION);
    if (!version.empty()) resources.push_back({"VERSIONINFO", version});
    if (resources.empty()) throw EResourceError(path + ": no resources");
    return resources;
}

}  // namespace host
