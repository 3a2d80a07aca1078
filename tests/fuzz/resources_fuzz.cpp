// libFuzzer target for the package resource reader: any bytes as a module file either give
// resources or fail with EResourceError, and so does every block decoder on every block found.
// Blocks that decode encode again to the same contents.
#include "fuzz_support.h"
#include "packages/resources.h"

namespace {

const char* const kTarget = "resources";

// The sizes are compared before the loop because it indexes b.Contains with the positions of
// a.Contains.
bool SameInfo(const host::TPackageInfo& a, const host::TPackageInfo& b) {
    if (a.Flags != b.Flags || a.Requires != b.Requires || a.Contains.size() != b.Contains.size())
        return false;
    for (size_t i = 0; i < a.Contains.size(); ++i)
        if (a.Contains[i].Name != b.Contains[i].Name || a.Contains[i].Flags != b.Contains[i].Flags)
            return false;
    return true;
}

bool SameVersion(const host::TVersionInfo& a, const host::TVersionInfo& b) {
    return a.FileVersion == b.FileVersion && a.ProductVersion == b.ProductVersion &&
           a.StringTableKey == b.StringTableKey && a.Strings == b.Strings &&
           a.Language == b.Language && a.CodePage == b.CodePage;
}

// Runs a decoder, allowing only its documented failure.
template <typename F>
void Decode(const char* what, F&& decode) {
    // The first matching handler wins, so the allowed EResourceError has to stand before the
    // general handler, which aborts.
    try {
        decode();
    } catch (const host::EResourceError&) {
    } catch (const std::exception& e) {
        fuzz::Fail(kTarget, std::string(what) + ": " + e.what());
    }
}

// Hands the same bytes to every decoder, whatever kind of block they came from. Each decoder runs
// in its own Decode call, so one that rejects the bytes does not keep the next from running.
void DecodeBlock(const std::string& bytes) {
    Decode("package info", [&] {
        const host::TPackageInfo info = host::DecodePackageInfo(bytes);
        host::DescribePackageFlags(info.Flags);
        // Compares decoded values, not bytes, so the encoder may lay a block out differently from
        // the input as long as it means the same.
        if (!SameInfo(host::DecodePackageInfo(host::EncodePackageInfo(info)), info))
            fuzz::Fail(kTarget, "package info changes when encoded again");
    });
    Decode("options", [&] {
        const host::TPackageOptions options = host::DecodePackageOptions(bytes);
        if (host::DecodePackageOptions(host::EncodePackageOptions(options)) != options)
            fuzz::Fail(kTarget, "options change when encoded again");
    });
    Decode("description", [&] { host::DecodeUtf16z(bytes); });
    Decode("icon", [&] { host::DecodeIcon(bytes); });
    Decode("version", [&] {
        const host::TVersionInfo v = host::DecodeVersionInfo(bytes);
        host::VersionText(v.FileVersion);
        if (!SameVersion(host::DecodeVersionInfo(host::EncodeVersionInfo(v)), v))
            fuzz::Fail(kTarget, "a version block changes when encoded again");
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        fuzz::WriteInputFile(kTarget, reinterpret_cast<const char*>(data), size);
    // Declared before the try block because the checks after it still need the resources.
    host::TResources resources;
    try {
        resources = host::ReadModuleResources(path);
    } catch (const host::EResourceError&) {
        return 0;
    } catch (const std::exception& e) {
        fuzz::Fail(kTarget, e.what());
    }
    // Runs outside the try block, so even an EResourceError ends the run here: a list that the
    // reader accepted must survive encoding and decoding.
    const host::TResources again = host::DecodeResources(host::EncodeResources(resources));
    // Fail does not return, so the loop below can index both lists with one counter.
    if (again.size() != resources.size()) fuzz::Fail(kTarget, "resources change when encoded");
    for (size_t i = 0; i < again.size(); ++i)
        if (again[i].Name != resources[i].Name || again[i].Data != resources[i].Data)
            fuzz::Fail(kTarget, "a resource changes when encoded");
    for (const host::TResource& r : resources) DecodeBlock(r.Data);
    return 0;
}
