/*
 * Turns module resources into bytes and back: the container of named blocks, and the text, package
 * info, options, icon and version formats such blocks use. Encoders append fields to a TWriter;
 * decoders take them in the same order from a TReader, which throws EResourceError when a read
 * would pass its end. The version block takes an extra step through a tree of TVersionNode.
 * ReadModuleResources starts from a file and picks between a bare container and a module with
 * linked resources. No state is kept between calls, so the field order of an encoder and its
 * decoder must change together.
 */
#include "packages/resources.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "rtl/strings.h"

namespace host {

namespace {

constexpr char ContainerMagic[4] = {'H', 'R', 'E', 'S'};

// Little-endian writing and bounds-checked reading.
class TWriter {
  public:
    void U8(uint8_t v) { FOut += static_cast<char>(v); }
    // Low byte first whatever the machine's own byte order: 0x1234 is written as 34 12. U32 builds
    // on this, low half first.
    void U16(uint16_t v) {
        U8(v & 0xFF);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Bytes(const std::string& s) { FOut += s; }
    // Pads relative to the start of this writer's own buffer, so a nested block written by a
    // separate writer must itself be placed on a multiple of 4.
    void Pad4() {
        while (FOut.size() % 4) U8(0);
    }
    std::string& Out() { return FOut; }

  private:
    std::string FOut;
};

// A cursor over the part of a string from begin to end. It keeps a reference to the bytes, so the
// string must outlive the reader, and begin must not lie beyond the end.
class TReader {
  public:
    TReader(const std::string& bytes, const char* what, size_t begin = 0, size_t end = SIZE_MAX)
        : FBytes(bytes), FPos(begin), FEnd(std::min(end, bytes.size())), FWhat(what) {}

    uint8_t U8() {
        Need(1);
        return static_cast<uint8_t>(FBytes[FPos++]);
    }
    uint16_t U16() {
        // The low byte is read in a statement of its own because the operands of | have no fixed
        // evaluation order; U32 does the same with its halves.
        const uint16_t lo = U8();
        return static_cast<uint16_t>(lo | (U8() << 8));
    }
    uint32_t U32() {
        const uint32_t lo = U16();
        return lo | (static_cast<uint32_t>(U16()) << 16);
    }
    std::string Bytes(size_t n) {
        Need(n);
        std::string s = FBytes.substr(FPos, n);
        FPos += n;
        return s;
    }
    // Skips padding counted from base, the start of the enclosing block, and stops at the end, so
    // a block that ends before its padding is accepted.
    void Align4(size_t base) {
        while ((FPos - base) % 4 && FPos < FEnd) ++FPos;
    }
    bool AtEnd() const { return FPos >= FEnd; }
    size_t Pos() const { return FPos; }
    size_t End() const { return FEnd; }
    [[noreturn]] void Fail(const std::string& why) const {
        throw EResourceError(std::string(FWhat) + ": " + why);
    }

  private:
    void Need(size_t n) const {
        // Compares with what is left instead of adding n to FPos, so a huge length read from the
        // data cannot wrap round. This relies on FPos never passing FEnd.
        if (n > FEnd - FPos) Fail("truncated");
    }
    const std::string& FBytes;
    size_t FPos;
    size_t FEnd;
    const char* FWhat;
};

// Invalid sequences become U+FFFD, one per byte.
std::u16string Utf8ToUtf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        // The lead byte gives the sequence length; 0 marks a continuation byte (0x80 to 0xBF)
        // standing where a lead byte is expected.
        size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool valid = len != 0 && i + len <= s.size();
        for (size_t k = 1; valid && k < len; ++k) {
            const unsigned char cc = s[i + k];
            valid = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Moves on by a single byte so that decoding picks up at the next possible lead byte. A
        // text ending in the cut-off sequence E2 82 gives two U+FFFD.
        if (!valid || cp > 0x10FFFF) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += len;
        if (cp >= 0x10000) {
            // Splits a code point above 0xFFFF into a surrogate pair. U+1F600 leaves 0xF600, whose
            // upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        // Joins a high surrogate with the low one after it and skips the second unit; the length
        // test comes before s[i + 1] is looked at.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

void WriteWide(TWriter& w, const std::string& utf8) {
    for (char16_t c : Utf8ToUtf16(utf8)) w.U16(c);
    w.U16(0);
}

// A zero-terminated UTF-16 string.
std::string ReadWide(TReader& r) {
    std::u16string s;
    for (char16_t c; (c = r.U16()) != 0;) s += c;
    return Utf16ToUtf8(s);
}

void WriteShortString(TWriter& w, const std::string& s) {
    // The length field has 16 bits, so a longer name would be stored with a wrong length and shift
    // everything read after it.
    if (s.size() > 0xFFFF) throw EResourceError("name too long: " + s.substr(0, 40));
    w.U16(static_cast<uint16_t>(s.size()));
    w.Bytes(s);
}

std::string ReadShortString(TReader& r) {
    return r.Bytes(r.U16());
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps Windows from translating line ends, which would change lengths and
    // offsets.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EResourceError("cannot open " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- version block ----

// One node of a version block: length, value length, type, key, value, children.
struct TVersionNode {
    std::string Key;
    uint16_t Type = 1;         // 1 text, 0 binary
    std::string Value;         // raw bytes
    uint16_t ValueLength = 0;  // in characters for text, bytes for binary
    std::vector<TVersionNode> Children;
};

// Encodes children recursively, each into its own buffer. The length covers the node with its
// children and inner padding, but not the padding its parent puts in front of it. A text node with
// key "A" and no value takes 6 bytes of header and 4 of key, padded to 12, so its length is 12.
std::string EncodeNode(const TVersionNode& n) {
    TWriter w;
    w.U16(0);  // length, patched below
    w.U16(n.ValueLength);
    w.U16(n.Type);
    WriteWide(w, n.Key);
    w.Pad4();
    w.Bytes(n.Value);
    for (const TVersionNode& child : n.Children) {
        w.Pad4();
        w.Bytes(EncodeNode(child));
    }
    std::string out = std::move(w.Out());
    // The length is known only now, and its field has 16 bits; larger blocks are refused before
    // the two placeholder bytes are patched.
    if (out.size() > 0xFFFF) throw EResourceError("version block too large");
    out[0] = static_cast<char>(out.size() & 0xFF);
    out[1] = static_cast<char>(out.size() >> 8);
    return out;
}

// Decodes the node at begin, which may reach no further than end. Alignment is counted from begin,
// as in EncodeNode.
TVersionNode DecodeNode(const std::string& bytes, size_t begin, size_t end, int depth) {
    // The root has depth 0 and the string entries EncodeVersionInfo writes have depth 3. The limit
    // bounds the recursion on data that nests further.
    if (depth > 4) throw EResourceError("version block: nested too deeply");
    TReader head(bytes, "version block", begin, end);
    const uint16_t length = head.U16();
    // Six bytes are the three 16-bit header fields. From here on, a second reader is confined to
    // the length the node states.
    if (length < 6 || length > end - begin) head.Fail("bad block length");
    const size_t stop = begin + length;
    TReader r(bytes, "version block", begin, stop);
    r.U16();
    TVersionNode n;
    n.ValueLength = r.U16();
    n.Type = r.U16();
    n.Key = ReadWide(r);
    r.Align4(begin);
    const size_t valueBytes = n.Type == 1 ? size_t(n.ValueLength) * 2 : n.ValueLength;
    // Cut to the node's end, so a text value whose length was counted in bytes, and is doubled
    // above, still decodes.
    n.Value = r.Bytes(std::min(valueBytes, r.End() - r.Pos()));
    size_t at = r.Pos();
    while (true) {
        // Moves to the next multiple of 4 from begin: offset 10 goes to 12, while 12 stays because
        // of the outer % 4.
        at += (4 - (at - begin) % 4) % 4;
        if (at >= stop) break;
        TReader child(bytes, "version block", at, stop);
        const size_t childLength = child.U16();
        // A zero length is taken as filler at the end of the node; without this stop the loop
        // would not advance.
        if (childLength == 0) break;
        n.Children.push_back(DecodeNode(bytes, at, stop, depth + 1));
        at += childLength;
    }
    return n;
}

uint32_t High(const std::array<uint16_t, 4>& v) {
    return (uint32_t(v[0]) << 16) | v[1];
}
uint32_t Low(const std::array<uint16_t, 4>& v) {
    return (uint32_t(v[2]) << 16) | v[3];
}

// Leads the fixed part of the version block; DecodeVersionInfo rejects a block that lacks it.
constexpr uint32_t FixedFileInfoSignature = 0xFEEF04BD;
constexpr uint32_t FileTypeDll = 2;

// Sets length in characters, including the final zero: "1.0" gives length 4 and 8 bytes.
std::string TextValue(const std::string& utf8, uint16_t& length) {
    TWriter w;
    WriteWide(w, utf8);
    length = static_cast<uint16_t>(w.Out().size() / 2);
    return w.Out();
}

// Stops at a zero character or at the end of the value, so text without a terminator is read too.
std::string TextOf(const TVersionNode& n) {
    TReader r(n.Value, "version string");
    std::u16string s;
    while (!r.AtEnd()) {
        const char16_t c = r.U16();
        if (c == 0) break;
        s += c;
    }
    return Utf16ToUtf8(s);
}

}  // namespace

// Each entry has both lengths first, then name and data without padding. One resource named "A"
// with 3 bytes of data makes 4 + 4 + 8 + 1 + 3 = 20 bytes.
std::string EncodeResources(const TResources& resources) {
    TWriter w;
    w.Bytes(std::string(ContainerMagic, 4));
    w.U32(static_cast<uint32_t>(resources.size()));
    for (const TResource& r : resources) {
        w.U32(static_cast<uint32_t>(r.Name.size()));
        w.U32(static_cast<uint32_t>(r.Data.size()));
        w.Bytes(r.Name);
        w.Bytes(r.Data);
    }
    return std::move(w.Out());
}

TResources DecodeResources(const std::string& bytes) {
    TReader r(bytes, "resources");
    if (r.Bytes(4) != std::string(ContainerMagic, 4)) r.Fail("not a resource block");
    const uint32_t count = r.U32();
    TResources out;
    // The count is not used to reserve memory; one that is too large ends in "truncated" at the
    // first entry that is not there.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t nameLength = r.U32();
        const uint32_t dataLength = r.U32();
        TResource res;
        res.Name = r.Bytes(nameLength);
        res.Data = r.Bytes(dataLength);
        out.push_back(std::move(res));
    }
    return out;
}

// Returns the first match when a name occurs twice. The pointer leads into the given vector and is
// valid only as long as that is neither changed nor destroyed.
const TResource* FindResource(const TResources& resources, const std::string& name) {
    for (const TResource& r : resources)
        if (r.Name == name) return &r;
    return nullptr;
}

TResources ReadModuleResources(const std::string& path) {
    const std::string file = ReadFile(path);
    // A file that starts with the container's magic is a resource data file. Anything else,
    // including a file under four bytes, is handled as a module.
    if (file.compare(0, 4, ContainerMagic, 4) == 0) return DecodeResources(file);
    return ReadLinkedResources(path, file);
}

std::string EncodeUtf16z(const std::string& utf8) {
    TWriter w;
    WriteWide(w, utf8);
    return std::move(w.Out());
}

std::string DecodeUtf16z(const std::string& bytes) {
    // The even size and final zero pair guarantee that ReadWide meets a terminator. Two zero bytes
    // are the shortest valid input and give empty text.
    if (bytes.size() < 2 || bytes.size() % 2 || bytes[bytes.size() - 1] != 0 ||
        bytes[bytes.size() - 2] != 0)
        throw EResourceError("description: not UTF-16 text ending in a zero character");
    TReader r(bytes, "description");
    return ReadWide(r);
}

std::string EncodePackageInfo(const TPackageInfo& info) {
    TWriter w;
    w.U32(info.Flags);
    w.U32(static_cast<uint32_t>(info.Requires.size()));
    for (const std::string& name : info.Requires) WriteShortString(w, name);
    w.U32(static_cast<uint32_t>(info.Contains.size()));
    for (const TContainedUnit& unit : info.Contains) {
        w.U8(unit.Flags);
        WriteShortString(w, unit.Name);
    }
    return std::move(w.Out());
}

TPackageInfo DecodePackageInfo(const std::string& bytes) {
    TReader r(bytes, "package info");
    TPackageInfo info;
    info.Flags = r.U32();
    for (uint32_t n = r.U32(); n > 0; --n) info.Requires.push_back(ReadShortString(r));
    for (uint32_t n = r.U32(); n > 0; --n) {
        TContainedUnit unit;
        unit.Flags = r.U8();
        unit.Name = ReadShortString(r);
        info.Contains.push_back(std::move(unit));
    }
    // The two lists must use up the block exactly; leftover bytes mean that the layout was
    // misread.
    if (!r.AtEnd()) r.Fail("trailing bytes");
    return info;
}

// Design-only wins when both restriction flags are set, and module type bits that match neither
// case read as a package. Flags of 1 give "package module, design and run time, never built
// implicitly".
std::string DescribePackageFlags(uint32_t flags) {
    std::string out;
    switch (flags & pfModuleTypeMask) {
        case pfExeModule:
            out = "program module";
            break;
        case pfLibraryModule:
            out = "library module";
            break;
        default:
            out = "package module";
    }
    if (flags & pfDesignOnly)
        out += ", design time only";
    else if (flags & pfRunOnly)
        out += ", run time only";
    else
        out += ", design and run time";
    out += (flags & pfNeverBuild) ? ", never built implicitly" : ", built implicitly";
    return out;
}

std::string EncodePackageOptions(const TPackageOptions& options) {
    TWriter w;
    w.U32(static_cast<uint32_t>(options.size()));
    for (const auto& [key, value] : options) {
        WriteShortString(w, key);
        WriteShortString(w, value);
    }
    return std::move(w.Out());
}

TPackageOptions DecodePackageOptions(const std::string& bytes) {
    TReader r(bytes, "package options");
    TPackageOptions options;
    for (uint32_t n = r.U32(); n > 0; --n) {
        // The key is read before the call because function arguments have no fixed evaluation
        // order, and it comes before its value in the block.
        std::string key = ReadShortString(r);
        options.emplace_back(std::move(key), ReadShortString(r));
    }
    return options;
}

// Reads the directory only; the image data is checked to lie within the file but not returned.
std::vector<TIconImage> DecodeIcon(const std::string& bytes) {
    TReader r(bytes, "icon");
    if (r.U16() != 0 || r.U16() != 1) r.Fail("not an icon");
    std::vector<TIconImage> images;
    for (uint16_t n = r.U16(); n > 0; --n) {
        TIconImage image;
        image.Width = r.U8();
        image.Height = r.U8();
        image.ColorCount = r.U8();
        r.U8();
        r.U16();  // planes
        image.BitCount = r.U16();
        image.Size = r.U32();
        const uint32_t offset = r.U32();
        // The offset is tested first, so the subtraction cannot go below zero.
        if (offset > bytes.size() || image.Size > bytes.size() - offset) r.Fail("image outside");
        // One byte cannot hold 256, so the format writes that size as 0.
        if (image.Width == 0) image.Width = 256;
        if (image.Height == 0) image.Height = 256;
        images.push_back(image);
    }
    return images;
}

std::string EncodeVersionInfo(const TVersionInfo& info) {
    TWriter fixed;
    fixed.U32(FixedFileInfoSignature);
    fixed.U32(0x00010000);  // structure version
    fixed.U32(High(info.FileVersion));
    fixed.U32(Low(info.FileVersion));
    fixed.U32(High(info.ProductVersion));
    fixed.U32(Low(info.ProductVersion));
    fixed.U32(0x3F);  // flags mask
    fixed.U32(0);     // flags
    fixed.U32(0);     // operating system: unknown
    fixed.U32(FileTypeDll);
    fixed.U32(0);  // subtype
    fixed.U32(0);  // date
    fixed.U32(0);

    TVersionNode root{"VS_VERSION_INFO", 0, fixed.Out(), 0, {}};
    // The fixed part is 13 words, so this is 52, counted in bytes because the root's value is
    // binary.
    root.ValueLength = static_cast<uint16_t>(root.Value.size());

    TVersionNode table{info.StringTableKey, 1, {}, 0, {}};
    for (const auto& [key, value] : info.Strings) {
        TVersionNode entry{key, 1, {}, 0, {}};
        entry.Value = TextValue(value, entry.ValueLength);
        table.Children.push_back(std::move(entry));
    }
    // The table is copied into its parent here, so its entries must be complete by now.
    root.Children.push_back(TVersionNode{"StringFileInfo", 1, {}, 0, {table}});

    // Language and code page, 16 bits each, make up the 4 bytes given as the value length below.
    TWriter translation;
    translation.U16(info.Language);
    translation.U16(info.CodePage);
    TVersionNode var{"Translation", 0, translation.Out(), 4, {}};
    root.Children.push_back(TVersionNode{"VarFileInfo", 1, {}, 0, {var}});
    return EncodeNode(root);
}

TVersionInfo DecodeVersionInfo(const std::string& bytes) {
    const TVersionNode root = DecodeNode(bytes, 0, bytes.size(), 0);
    if (root.Key != "VS_VERSION_INFO") throw EResourceError("version block: bad key");
    TReader fixed(root.Value, "version block");
    if (fixed.U32() != FixedFileInfoSignature) fixed.Fail("bad fixed information");
    fixed.U32();
    TVersionInfo info;
    auto split = [](uint32_t hi, uint32_t lo) {
        return std::array<uint16_t, 4>{uint16_t(hi >> 16), uint16_t(hi), uint16_t(lo >> 16),
                                       uint16_t(lo)};
    };
    const uint32_t fileHi = fixed.U32(), fileLo = fixed.U32();
    const uint32_t productHi = fixed.U32(), productLo = fixed.U32();
    info.FileVersion = split(fileHi, fileLo);
    info.ProductVersion = split(productHi, productLo);
    for (const TVersionNode& block : root.Children) {
        // Only the first string table is read. Blocks with other keys are passed over, and without
        // a translation Language and CodePage stay 0.
        if (block.Key == "StringFileInfo" && !block.Children.empty()) {
            const TVersionNode& table = block.Children.front();
            info.StringTableKey = table.Key;
            for (const TVersionNode& entry : table.Children)
                info.Strings.emplace_back(entry.Key, TextOf(entry));
        } else if (block.Key == "VarFileInfo" && !block.Children.empty()) {
            TReader t(block.Children.front().Value, "translation");
            info.Language = t.U16();
            info.CodePage = t.U16();
        }
    }
    return info;
}

std::array<uint16_t, 4> ParseVersion(const std::string& text) {
    std::array<uint16_t, 4> v{};
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        size_t digits = 0;
        uint32_t n = 0;
        // Stopping at six digits keeps n from overflowing. 70000 then fails the range test, and a
        // seventh digit fails as a missing dot or as text after the last number.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 6) {
            n = n * 10 + (text[pos++] - '0');
            ++digits;
        }
        if (digits == 0 || n > 0xFFFF) throw EResourceError("bad version " + text);
        v[i] = static_cast<uint16_t>(n);
        if (i < 3) {
            if (pos >= text.size() || text[pos] != '.') throw EResourceError("bad version " + text);
            ++pos;
        }
    }
    if (pos != text.size()) throw EResourceError("bad version " + text);
    return v;
}

std::string VersionText(const std::array<uint16_t, 4>& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

}  // namespace host
