// libFuzzer target for FileDateToDateTime: a packed date and time either converts or fails with
// EConvertError; one that converts packs back to itself and formats.
#include "fuzz_support.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* target = "FileDateToDateTime";
    const int32_t packed = fuzz::Take<int32_t>(data, size);
    host::TDateTime when;
    try {
        when = host::FileDateToDateTime(packed);
    } catch (const host::EConvertError&) {
        return 0;
    } catch (const std::exception& e) {
        fuzz::Fail(target, e.what());
    }
    int32_t again = 0;
    try {
        again = host::DateTimeToFileDate(when);
        host::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz dddd", when);
    } catch (const std::exception& e) {
        fuzz::Fail(target, std::string("a converted date fails afterwards: ") + e.what());
    }
    if (again != packed)
        fuzz::Fail(target,
                   "packs back as " + std::to_string(again) + ", not " + std::to_string(packed));
    return 0;
}
