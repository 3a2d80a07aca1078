#pragma once
// Module resources: named blocks of bytes that travel inside a package module (in its ELF
// section ".hostres", or as a Windows module's resources) or, for a language resource module,
// make up a data file of their own.
// Resources are read as data: reading them never loads or runs the module's code.
//
// The formats of the blocks a package carries are here too: the description (UTF-16 with a
// final zero character), the package info (flags, required packages, contained units), the
// package options, the icon and the version block.
//
// This file depends on the standard library alone, so that the build's resource compiler can
// use it before any library exists.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace host {

// A resource block or module file that is not what it claims to be.
class EResourceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

constexpr const char* ResourceSectionName = ".hostres";

struct TResource {
    std::string Name;
    std::string Data;
};
using TResources = std::vector<TResource>;

std::string EncodeResources(const TResources& resources);
TResources DecodeResources(const std::string& bytes);
const TResource* FindResource(const TResources& resources, const std::string& name);

// The resources of a module file: those linked into the module, or the whole of a resource
// module's data file. EResourceError when the file cannot be read or holds none.
TResources ReadModuleResources(const std::string& path);
// The resources linked into the module file at path, whose bytes are given: an ELF module's
// resource section; on Windows the module's RCDATA blocks by name, its icon groups as icon
// files and its version block as VERSIONINFO. EResourceError when it holds none.
TResources ReadLinkedResources(const std::string& path, const std::string& bytes);

// UTF-16 little endian text ending in a zero character (DESCRIPTION).
std::string EncodeUtf16z(const std::string& utf8);
std::string DecodeUtf16z(const std::string& bytes);

// Package flags.
constexpr uint32_t pfNeverBuild = 0x00000001;
constexpr uint32_t pfDesignOnly = 0x00000002;
constexpr uint32_t pfRunOnly = 0x00000004;
constexpr uint32_t pfModuleTypeMask = 0xC0000000;
constexpr uint32_t pfPackageModule = 0x00000000;
constexpr uint32_t pfLibraryModule = 0x40000000;
constexpr uint32_t pfExeModule = 0x80000000;

// Contained-unit flags.
constexpr uint8_t ufMainUnit = 0x01;
constexpr uint8_t ufPackageUnit = 0x02;
constexpr uint8_t ufWeakUnit = 0x04;
constexpr uint8_t ufImplicitUnit = 0x10;

struct TContainedUnit {
    std::string Name;
    uint8_t Flags = 0;
};

struct TPackageInfo {
    uint32_t Flags = 0;
    std::vector<std::string> Requires;
    std::vector<TContainedUnit> Contains;
};

std::string EncodePackageInfo(const TPackageInfo& info);
TPackageInfo DecodePackageInfo(const std::string& bytes);
// "package module, design and run time, never built implicitly" and the like.
std::string DescribePackageFlags(uint32_t flags);

// PACKAGEOPTIONS: the build's options as KEY=VALUE pairs.
using TPackageOptions = std::vector<std::pair<std::string, std::string>>;
std::string EncodePackageOptions(const TPackageOptions& options);
TPackageOptions DecodePackageOptions(const std::string& bytes);

// The icon directory of an .ico file.
struct TIconImage {
    int Width = 0;
    int Height = 0;
    int ColorCount = 0;  // 0 for 256 and more
    int BitCount = 0;
    uint32_t Size = 0;
};
std::vector<TIconImage> DecodeIcon(const std::string& bytes);

// The version block in the layout of a version resource.
struct TVersionInfo {
    std::array<uint16_t, 4> FileVersion{};
    std::array<uint16_t, 4> ProductVersion{};
    std::string StringTableKey;                                // language and code page, "040904E4"
    std::vector<std::pair<std::string, std::string>> Strings;  // in order
    uint16_t Language = 0;
    uint16_t CodePage = 0;
};

std::string EncodeVersionInfo(const TVersionInfo& info);
TVersionInfo DecodeVersionInfo(const std::string& bytes);
// "1.0.0.0"; EResourceError for text that is not four numbers 0-65535.
std::array<uint16_t, 4> ParseVersion(const std::string& text);
std::string VersionText(const std::array<uint16_t, 4>& v);

}  // namespace host
