// libFuzzer target for FormatFloat masks: any mask and value either formats or fails with
// EConvertError, under the default settings and under settings with long separators.
#include "fuzz_support.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const host::TFormatSettings defaults;
    static const host::TFormatSettings other = [] {
        host::TFormatSettings s;
        s.ThousandSeparator = "\xE2\x80\xAF";  // a narrow no-break space, three bytes
        s.DecimalSeparator = "";
        return s;
    }();
    const uint8_t flags = fuzz::Take<uint8_t>(data, size);
    const double value = fuzz::Take<double>(data, size);
    const std::string mask = fuzz::Text(data, size);
    try {
        host::FormatFloat(mask, value, (flags & 1) ? other : defaults);
    } catch (const host::EConvertError&) {
    } catch (const std::exception& e) {
        fuzz::Fail("FormatFloat", e.what());
    }
    return 0;
}
