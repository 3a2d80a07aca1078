#include "kernel/names.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace host {

namespace {

// The case mapping of keys is Unicode's, whatever the user's locale: keys must not change
// when the locale does.
locale_t UnicodeLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

// The code point of a valid UTF-8 sequence at [p, end) and its length, or 0 when none starts
// there (overlong forms and surrogates included).
size_t DecodeUtf8(const unsigned char* p, const unsigned char* end, uint32_t& cp) {
    const size_t left = static_cast<size_t>(end - p);
    auto continuation = [&](size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
    if (p[0] >= 0xC2 && p[0] <= 0xDF && continuation(1)) {
        cp = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
        return 2;
    }
    if (p[0] >= 0xE0 && p[0] <= 0xEF && continuation(1) && continuation(2)) {
        cp = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        return cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
    }
    if (p[0] >= 0xF0 && p[0] <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
        cp = (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
        return cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}

uint32_t KeyOf(uint32_t cp) {
    const locale_t locale = UnicodeLocale();
    if (!locale) return cp;
    const wint_t lower = towlower_l(static_cast<wint_t>(cp), locale);
    return static_cast<uint32_t>(towupper_l(lower, locale));
}

// Spelled as a folder caption shows a name: no small ASCII letter first, no capital after.
bool IsCaptionSpelling(std::string_view name) {
    if (name.empty() || (name[0] >= 'a' && name[0] <= 'z')) return false;
    return std::none_of(name.begin() + 1, name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

uint32_t Fnv1a(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return hash;
}

String SubstituteFor(std::string_view name, unsigned number) {
    String safe(name);
    std::replace(safe.begin(), safe.end(), '\\', '_');
    size_t dot = safe.rfind('.');
    if (dot == String::npos || dot == 0 || dot + 1 == safe.size()) dot = safe.size();
    return safe.substr(0, dot) + '~' + std::to_string(number) + safe.substr(dot);
}

}  // namespace

void AppendNameKey(std::string_view name, String& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    const auto* end = p + name.size();
    // Eight ASCII bytes at a time while they last, written in place: a folder of 200,000 names
    // pays one resize and a few operations per word instead of a test and an append per byte.
    const size_t from = out.size();
    out.resize(from + name.size());
    char* w = out.data() + from;
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull) break;
        word = AsciiKeyWord(word);
        std::memcpy(w, &word, 8);
        w += 8;
        p += 8;
    }
    for (; p < end && *p < 0x80; ++p)
        *w++ = static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
    if (p == end) return;
    out.resize(static_cast<size_t>(w - out.data()));  // the rest may change its length
    while (p < end) {
        if (*p < 0x80) {
            out += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
            ++p;
            continue;
        }
        uint32_t cp = 0;
        const size_t length = DecodeUtf8(p, end, cp);
        if (length == 0) {
            out += static_cast<char>(*p++);  // kept as it stands
            continue;
        }
        AppendUtf8(out, KeyOf(cp));
        p += length;
    }
}

String NameKey(std::string_view name) {
    String key;
    key.reserve(name.size());
    AppendNameKey(name, key);
    return key;
}

int CompareNameKeys(std::string_view a, std::string_view b) {
    const int c = a.compare(b);  // bytes of UTF-8 compare as their code points do
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::vector<TSubstitute> SubstituteNames(const std::vector<std::string_view>& names,
                                         const std::vector<std::string_view>& keys) {
    const size_t count = names.size();
    std::vector<bool> needs(count, false);
    std::vector<size_t> twins;  // every name that shares its key with another
    std::unordered_map<std::string_view, size_t> firstWithKey;
    firstWithKey.reserve(count);
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        if (names[i].find('\\') != std::string_view::npos) needs[i] = any = true;
        auto [slot, inserted] = firstWithKey.try_emplace(keys[i], i);
        if (inserted) continue;
        if (slot->second != SIZE_MAX) {
            twins.push_back(slot->second);
            slot->second = SIZE_MAX;  // its group is listed already
        }
        twins.push_back(i);
        any = true;
    }
    if (!any) return {};

    // Groups of twins in byte order; one member of each keeps its name.
    std::sort(twins.begin(), twins.end(), [&](size_t a, size_t b) {
        return keys[a] != keys[b] ? keys[a] < keys[b] : names[a] < names[b];
    });
    for (size_t from = 0; from < twins.size();) {
        size_t to = from + 1;
        while (to < twins.size() && keys[twins[to]] == keys[twins[from]]) ++to;
        size_t keeper = SIZE_MAX;
        for (size_t i = from; i < to && keeper == SIZE_MAX; ++i)
            if (!needs[twins[i]] && IsCaptionSpelling(names[twins[i]])) keeper = twins[i];
        for (size_t i = from; i < to && keeper == SIZE_MAX; ++i)
            if (!needs[twins[i]]) keeper = twins[i];
        for (size_t i = from; i < to; ++i)
            if (twins[i] != keeper) needs[twins[i]] = true;
        from = to;
    }

    std::vector<size_t> renamed;
    for (size_t i = 0; i < count; ++i)
        if (needs[i]) renamed.push_back(i);
    std::sort(renamed.begin(), renamed.end(),
              [&](size_t a, size_t b) { return names[a] < names[b]; });
    std::unordered_set<String> taken;
    std::vector<TSubstitute> result;
    for (size_t i : renamed) {
        unsigned number = Fnv1a(names[i]) % 9999 + 1;
        for (;; ++number) {
            String candidate = SubstituteFor(names[i], number);
            String key = NameKey(candidate);
            if (firstWithKey.count(key) || taken.count(key)) continue;
            taken.insert(std::move(key));
            result.push_back({i, std::move(candidate)});
            break;
        }
    }
    std::sort(result.begin(), result.end(),
              [](const TSubstitute& a, const TSubstitute& b) { return a.Index < b.Index; });
    return result;
}

}  // namespace host
