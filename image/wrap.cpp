// Written out here because a linker adds flags, sections and program headers as its version sees
// fit, and a boot monitor may take none of them.
#include "image/wrap.h"

#include <elf.h>

#include <string_view>

#include "boot/memory_map.h"

using namespace std::string_view_literals;

namespace {

constexpr uint32_t segment_alignment = 0x1000;
// A loadable segment's file offset and address must agree modulo its alignment. Both are multiples
// of 0x1000 here, so a new LOAD_ADDRESS has to stay one.
constexpr uint32_t segment_offset = segment_alignment;

// The values are indexes into the section header table. Symbols, sh_link and e_shstrndx refer to
// sections by them, so the array in put_section_headers must keep this order.
enum Section : uint16_t { null_section, text, symtab, strtab, shstrtab, section_count };
// The sv suffix keeps the NULs inside the literal and counts them, where a plain C string would
// end at the first. Offset 0 is the empty name that the null section needs.
constexpr auto section_names = "\0.symtab\0.strtab\0.shstrtab\0.text\0"sv;

constexpr uint32_t symbol_count = 6;
// Local symbols must come before global ones. The null symbol and the section symbol are local, so
// the globals begin at 2; this goes into the symbol table's sh_info.
constexpr uint32_t first_global_symbol = 2;
constexpr auto symbol_names = "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0"
                              "_binary_loader_bin_end\0"sv;

constexpr uint32_t size_of(const auto& bytes) {
    return static_cast<uint32_t>(bytes.size());
}

// The name must be in the table: a failed search would give 0xFFFFFFFF.
constexpr uint32_t offset_in(std::string_view table, std::string_view name) {
    return static_cast<uint32_t>(table.find(name));
}

// Rounds up to a multiple of four: 0x1005 gives 0x1008, and 0x1008 stays.
constexpr uint32_t word_aligned(uint32_t offset) {
    return (offset + 3) / 4 * 4;
}

// Where everything behind the segment lies in the file.
struct Layout {
    // The one value to supply. The others are computed in the order of declaration, each from
    // those above it, so they cannot be reordered freely. A blob of 5 bytes puts the symbols at
    // 0x1008, their names at 0x1068, the section names at 0x10B9 and the section headers at
    // 0x10DC.
    uint32_t blob_size;
    uint32_t symtab_size = symbol_count * sizeof(Elf32_Sym);
    uint32_t symtab_offset = word_aligned(segment_offset + blob_size);
    uint32_t strtab_offset = symtab_offset + symtab_size;
    uint32_t shstrtab_offset = strtab_offset + size_of(symbol_names);
    uint32_t section_headers_offset = word_aligned(shstrtab_offset + size_of(section_names));
};

// Appends integers, each as wide as its type, most significant byte first.
void put(Bytes& file, auto... fields) {
    const auto put_one = [&file](auto field) {
        for (size_t i = sizeof field; i > 0; --i) {
            // Shifting makes the result independent of the host's byte order: 0x80060000 is
            // appended as 80 06 00 00.
            file.push_back(static_cast<uint8_t>(field >> 8 * (i - 1)));
        }
    };
    (put_one(fields), ...);
}

// Appends at `offset`, with zeros up to there.
void put_at(Bytes& file, uint32_t offset, const auto& bytes) {
    // A smaller offset than the file's present size would cut off what is already written, so
    // pieces must be added in rising order.
    file.resize(offset);
    file.insert(file.end(), bytes.begin(), bytes.end());
}

void put_file_header(Bytes& file, const Layout& layout) {
    const Elf32_Ehdr h{
        .e_ident = {ELFMAG0, ELFMAG1, ELFMAG2, ELFMAG3, ELFCLASS32, ELFDATA2MSB, EV_CURRENT},
        .e_type = ET_EXEC,
        .e_machine = EM_MIPS,
        .e_version = EV_CURRENT,
        .e_entry = LOAD_ADDRESS,
        .e_phoff = sizeof(Elf32_Ehdr),
        .e_shoff = layout.section_headers_offset,
        .e_flags = 0,
        .e_ehsize = sizeof(Elf32_Ehdr),
        .e_phentsize = sizeof(Elf32_Phdr),
        .e_phnum = 1,
        .e_shentsize = sizeof(Elf32_Shdr),
        .e_shnum = section_count,
        .e_shstrndx = shstrtab,
    };
    // The identification is an array of bytes, which put cannot take. Its unnamed rest is zero.
    put_at(file, 0, std::span(h.e_ident));
    put(file, h.e_type, h.e_machine, h.e_version, h.e_entry, h.e_phoff, h.e_shoff, h.e_flags,
        h.e_ehsize, h.e_phentsize, h.e_phnum, h.e_shentsize, h.e_shnum, h.e_shstrndx);
}

// Must directly follow the file header, because e_phoff is that header's size and nothing here
// pads up to it.
void put_program_header(Bytes& file, const Layout& layout) {
    const Elf32_Phdr p{
        .p_type = PT_LOAD,
        .p_offset = segment_offset,
        .p_vaddr = LOAD_ADDRESS,
        .p_paddr = LOAD_ADDRESS,
        .p_filesz = layout.blob_size,
        .p_memsz = layout.blob_size,
        .p_flags = PF_R | PF_X,
        .p_align = segment_alignment,
    };
    put(file, p.p_type, p.p_offset, p.p_vaddr, p.p_paddr, p.p_filesz, p.p_memsz, p.p_flags,
        p.p_align);
}

void put_symbols(Bytes& file, const Layout& layout) {
    const auto global = [](std::string_view name, uint32_t value, uint16_t section) {
        return Elf32_Sym{offset_in(symbol_names, name),         value,       0,
                         ELF32_ST_INFO(STB_GLOBAL, STT_NOTYPE), STV_DEFAULT, section};
    };
    const Elf32_Sym symbols[symbol_count] = {
        {},
        {0, LOAD_ADDRESS, 0, ELF32_ST_INFO(STB_LOCAL, STT_SECTION), STV_DEFAULT, text},
        global("startup", LOAD_ADDRESS, text),
        global("_binary_loader_bin_size", layout.blob_size, SHN_ABS),
        global("_binary_loader_bin_start", LOAD_ADDRESS, text),
        global("_binary_loader_bin_end", LOAD_ADDRESS + layout.blob_size, text),
    };
    file.resize(layout.symtab_offset);
    for (const Elf32_Sym& s : symbols) {
        put(file, s.st_name, s.st_value, s.st_size, s.st_info, s.st_other, s.st_shndx);
    }
}

// The symbol table's link names the section that holds its strings.
void put_section_headers(Bytes& file, const Layout& layout) {
    const auto name = [](std::string_view section) { return offset_in(section_names, section); };
    // name, type, flags, address, offset, size, link, info, alignment, entry size
    const Elf32_Shdr sections[section_count] = {
        {},
        {name(".text"), SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, LOAD_ADDRESS, segment_offset,
         layout.blob_size, 0, 0, 1, 0},
        {name(".symtab"), SHT_SYMTAB, 0, 0, layout.symtab_offset, layout.symtab_size, strtab,
         first_global_symbol, 4, sizeof(Elf32_Sym)},
        {name(".strtab"), SHT_STRTAB, 0, 0, layout.strtab_offset, size_of(symbol_names), 0, 0, 1,
         0},
        {name(".shstrtab"), SHT_STRTAB, 0, 0, layout.shstrtab_offset, size_of(section_names), 0, 0,
         1, 0},
    };
    file.resize(layout.section_headers_offset);
    for (const Elf32_Shdr& s : sections) {
        put(file, s.sh_name, s.sh_type, s.sh_flags, s.sh_addr, s.sh_offset, s.sh_size, s.sh_link,
            s.sh_info, s.sh_addralign, s.sh_entsize);
    }
}

} // namespace

Bytes wrap_blob(ByteView blob) {
    // The size is narrowed to 32 bits; imagetool has run check_blob on the blob by then.
    const Layout layout{size_of(blob)};
    Bytes file;
    put_file_header(file, layout);
    put_program_header(file, layout);
    put_at(file, segment_offset, blob);
    put_symbols(file, layout);
    put_at(file, layout.strtab_offset, symbol_names);
    put_at(file, layout.shstrtab_offset, section_names);
    put_section_headers(file, layout);
    return file;
}
