// libFuzzer target for FormatDateTime masks: any mask and date-time either formats or fails
// with EConvertError, under the default settings and under settings with long separators.
#include "fuzz_support.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace {

host::TFormatSettings LongSeparators() {
    host::TFormatSettings s;
    s.DateSeparator = "--";
    s.TimeSeparator = "::";
    for (int i = 0; i < 12; ++i) s.ShortMonthNames[i] = s.LongMonthNames[i] = "M\xC3\xA4rz";
    for (int i = 0; i < 7; ++i) s.ShortDayNames[i] = s.LongDayNames[i] = "";
    s.TimeAMString = "";
    s.TimePMString = "nachm.";
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const host::TFormatSettings defaults;
    static const host::TFormatSettings other = LongSeparators();
    const uint8_t flags = fuzz::Take<uint8_t>(data, size);
    const double when = fuzz::Take<double>(data, size);
    const std::string mask = fuzz::Text(data, size);
    try {
        host::FormatDateTime(mask, when, (flags & 1) ? other : defaults);
    } catch (const host::EConvertError&) {
    } catch (const std::exception& e) {
        fuzz::Fail("FormatDateTime", e.what());
    }
    return 0;
}
