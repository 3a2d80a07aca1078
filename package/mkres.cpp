// The resource compiler: writes a package's metadata resources as one resource block, or, for
// an OUTPUT ending in .rc, as a resource script for the Windows resource compiler with the
// blocks it includes written beside it, so that both kinds of module carry the same bytes.
//
//   ludrane-mkres OUTPUT --description TEXT --flags package,never-build
//       --requires NAME... --contains NAME[:package|implicit|weak|main]...
//       --option KEY=VALUE... --icon FILE --file-version 1.0.0.0 --product-version 1.0.0.0
//       --string-table 040904E4 --translation 0409:1252 --string KEY=VALUE...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "packages/resources.h"

namespace {

using namespace host;

struct TSettings {
    std::string Output, Description, Icon;
    TPackageInfo Info;
    TPackageOptions Options;
    TVersionInfo Version;
};

std::pair<std::string, std::string> SplitAt(const std::string& s, char sep) {
    const size_t at = s.find(sep);
    if (at == std::string::npos) return {s, {}};
    return {s.substr(0, at), s.substr(at + 1)};
}

uint32_t PackageFlags(const std::string& list) {
    static const std::map<std::string, uint32_t> known{
        {"package", pfPackageModule},  {"library", pfLibraryModule},  {"program", pfExeModule},
        {"never-build", pfNeverBuild}, {"design-only", pfDesignOnly}, {"run-only", pfRunOnly}};
    uint32_t flags = 0;
    for (size_t pos = 0; pos <= list.size();) {
        const size_t end = std::min(list.find(',', pos), list.size());
        const auto it = known.find(list.substr(pos, end - pos));
        if (it == known.end()) throw EResourceError("unknown package flag in " + list);
        flags |= it->second;
        pos = end + 1;
    }
    return flags;
}

uint8_t UnitFlags(const std::string& name) {
    static const std::map<std::string, uint8_t> known{{"", 0},
                                                      {"package", ufPackageUnit},
                                                      {"implicit", ufImplicitUnit | ufWeakUnit},
                                                      {"weak", ufWeakUnit},
                                                      {"main", ufMainUnit}};
    const auto it = known.find(name);
    if (it == known.end()) throw EResourceError("unknown unit flag " + name);
    return it->second;
}

uint16_t Hex16(const std::string& s) {
    size_t used = 0;
    const unsigned long v = std::stoul(s, &used, 16);
    if (used != s.size() || v > 0xFFFF) throw EResourceError("bad hexadecimal number " + s);
    return static_cast<uint16_t>(v);
}

TSettings Parse(int argc, char** argv) {
    if (argc < 2) throw EResourceError("usage: ludrane-mkres OUTPUT options...");
    TSettings s;
    s.Output = argv[1];
    for (int i = 2; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) throw EResourceError(option + " needs a value");
        const std::string value = argv[i + 1];
        if (option == "--description") {
            s.Description = value;
        } else if (option == "--flags") {
            s.Info.Flags = PackageFlags(value);
        } else if (option == "--requires") {
            s.Info.Requires.push_back(value);
        } else if (option == "--contains") {
            auto [name, flags] = SplitAt(value, ':');
            s.Info.Contains.push_back({name, UnitFlags(flags)});
        } else if (option == "--option") {
            s.Options.push_back(SplitAt(value, '='));
        } else if (option == "--icon") {
            s.Icon = value;
        } else if (option == "--file-version") {
            s.Version.FileVersion = ParseVersion(value);
        } else if (option == "--product-version") {
            s.Version.ProductVersion = ParseVersion(value);
        } else if (option == "--string-table") {
            s.Version.StringTableKey = value;
        } else if (option == "--translation") {
            auto [language, codePage] = SplitAt(value, ':');
            s.Version.Language = Hex16(language);
            s.Version.CodePage = static_cast<uint16_t>(std::stoul(codePage));
        } else if (option == "--string") {
            s.Version.Strings.push_back(SplitAt(value, '='));
        } else {
            throw EResourceError("unknown option " + option);
        }
    }
    return s;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EResourceError("cannot open " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) throw EResourceError("cannot write " + path);
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A quoted string of a resource script. The script is read in the ANSI code page, so only
// ASCII text means the same everywhere.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20)
            throw EResourceError("a resource script takes printable ASCII text only: " + text);
        if (c == '"') out += '"';
        if (c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

std::string Commas(const std::array<uint16_t, 4>& v) {
    return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + "," +
           std::to_string(v[3]);
}

// The version block as a VERSIONINFO statement. Its fixed part says what the block encoder
// writes for a library; every string value ends in a zero character, as the encoder's do.
std::string VersionStatement(const TVersionInfo& v) {
    char translation[32];
    std::snprintf(translation, sizeof translation, "0x%04X, %u", v.Language, v.CodePage);
    std::string rc = "1 VERSIONINFO\n";
    rc += "FILEVERSION " + Commas(v.FileVersion) + "\n";
    rc += "PRODUCTVERSION " + Commas(v.ProductVersion) + "\n";
    rc += "FILEFLAGSMASK 0x3F\nFILEFLAGS 0x0\nFILEOS 0x0\nFILETYPE 0x2\nFILESUBTYPE 0x0\n";
    rc += "BEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK " + Quoted(v.StringTableKey) +
          "\n    BEGIN\n";
    for (const auto& [key, value] : v.Strings)
        rc += "      VALUE " + Quoted(key) + ", " + Quoted(value) + "\n";
    rc += "    END\n  END\n  BLOCK \"VarFileInfo\"\n  BEGIN\n";
    rc += std::string("    VALUE \"Translation\", ") + translation + "\n  END\nEND\n";
    return rc;
}

// The script names each block by the resource's own name: RCDATA blocks from files beside it,
// the icon as the icon group MAINICON, the version block as VERSIONINFO.
void WriteScript(const TSettings& s, const TResources& blocks) {
    const std::filesystem::path script(s.Output);
    std::string rc = "// Written by ludrane-mkres.\n";
    for (const TResource& block : blocks) {
        const std::filesystem::path file =
            script.parent_path() / (script.stem().string() + "." + block.Name + ".bin");
        WriteAll(file.string(), block.Data);
        rc += block.Name + " RCDATA " + Quoted(std::filesystem::absolute(file).string()) + "\n";
    }
    if (!s.Icon.empty())
        rc += "MAINICON ICON " + Quoted(std::filesystem::absolute(s.Icon).string()) + "\n";
    rc += VersionStatement(s.Version);
    WriteAll(s.Output, rc);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const TSettings s = Parse(argc, argv);
        const TResources blocks{
            {"DESCRIPTION", EncodeUtf16z(s.Description)},
            {"PACKAGEINFO", EncodePackageInfo(s.Info)},
            {"PACKAGEOPTIONS", EncodePackageOptions(s.Options)},
        };
        std::string icon;
        if (!s.Icon.empty()) {
            icon = ReadAll(s.Icon);
            DecodeIcon(icon);  // refuse a file that is no icon
        }
        if (EndsWith(s.Output, ".rc")) {
            WriteScript(s, blocks);
            return 0;
        }
        TResources resources = blocks;
        if (!icon.empty()) resources.push_back({"MAINICON", std::move(icon)});
        resources.push_back({"VERSIONINFO", EncodeVersionInfo(s.Version)});
        WriteAll(s.Output, EncodeResources(resources));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ludrane-mkres: %s\n", e.what());
        return 1;
    }
}
