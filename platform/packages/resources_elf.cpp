// The resources of an ELF module: one resource block in its section ".hostres".
#include <elf.h>

#include <cstring>

#include "packages/resources.h"

namespace host {

namespace {

// The named section of an ELF file's bytes.
std::string ElfSection(const std::string& file, const std::string& path,
                       const std::string& section) {
    auto fail = [&](const std::string& why) { throw EResourceError(path + ": " + why); };
    if (file.size() < EI_NIDENT) fail("truncated");
    if (file.compare(0, SELFMAG, ELFMAG) != 0) fail("not an ELF file");
    if (file[EI_CLASS] != ELFCLASS64 || file[EI_DATA] != ELFDATA2LSB)
        fail("not a 64-bit little-endian ELF file");
    Elf64_Ehdr eh;
    std::memcpy(&eh, file.data(), std::min(sizeof eh, file.size()));
    // The size test comes first, so the fields of eh are looked at only when the whole header was
    // copied.
    if (file.size() < sizeof eh || eh.e_shentsize != sizeof(Elf64_Shdr)) fail("bad ELF header");
    auto header = [&](size_t index) {
        const uint64_t at = eh.e_shoff + index * sizeof(Elf64_Shdr);
        if (index >= eh.e_shnum || eh.e_shoff > file.size() ||
            at + sizeof(Elf64_Shdr) > file.size())
            fail("bad section table");
        Elf64_Shdr sh;
        // Copied out because a header's offset in the file need not be aligned for the struct.
        std::memcpy(&sh, file.data() + at, sizeof sh);
        return sh;
    };
    auto contents = [&](const Elf64_Shdr& sh) {
        // A SHT_NOBITS section takes up no bytes in the file, so its offset and size describe
        // nothing to read.
        if (sh.sh_type == SHT_NOBITS || sh.sh_offset > file.size() ||
            sh.sh_size > file.size() - sh.sh_offset)
            fail("bad section");
        return file.substr(sh.sh_offset, sh.sh_size);
    };
    // Section headers hold their names as offsets into this string table, so it has to be read
    // before the search.
    const std::string names = contents(header(eh.e_shstrndx));
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr sh = header(i);
        if (sh.sh_name >= names.size()) continue;
        // The string's own final zero ends a last name that has none in the table.
        if (section == names.c_str() + sh.sh_name) return contents(sh);
    }
    fail("no section " + section);
    // Never reached, as fail throws; it is there because the lambda's type does not tell the
    // compiler so.
    return {};
}

}  // namespace

TResources ReadLinkedResources(const std::string& path, const std::string& bytes) {
    return DecodeResources(ElfSection(bytes, path, ResourceSectionName));
}

}  // namespace host
