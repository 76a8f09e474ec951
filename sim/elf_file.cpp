/*
 * Loads a whole ELF file into memory and decodes it from there, with no state but `bytes`. The
 * constructor refuses what is not a big-endian MIPS32 executable; after that, entry(), segments()
 * and symbol() each start again from the file header. They reach the bytes through range(), which
 * checks bounds, mostly by way of record(), which copies out one structure. Fields stay big-endian
 * in those copies and are swapped where they are used.
 */
#include "sim/elf_file.h"

#include <elf.h>
#include <endian.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes(std::filesystem::file_size(path));
    std::ifstream file(path, std::ios::binary);
    // file_size() has already thrown if there is no such file; one that cannot be opened, or
    // yields fewer bytes than its size, fails here.
    if (!file.read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes))) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return bytes;
}

const uint8_t* ElfFile::range(size_t offset, size_t size) const {
    if (offset + size > bytes.size()) {
        throw std::runtime_error("the ELF file is cut short");
    }
    return bytes.data() + offset;
}

template <typename Record>
Record ElfFile::record(size_t table_offset, size_t index) const {
    Record result;
    // Copied, because an offset taken from the file need not be aligned for Record.
    std::memcpy(&result, range(table_offset + index * sizeof result, sizeof result), sizeof result);
    return result;
}

ElfFile::ElfFile(const std::filesystem::path& path) : bytes(read_file(path)) {
    const auto header = record<Elf32_Ehdr>(0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS32 || header.e_ident[EI_DATA] != ELFDATA2MSB ||
        be16toh(header.e_type) != ET_EXEC || be16toh(header.e_machine) != EM_MIPS) {
        throw std::runtime_error(path.string() + " is not a big-endian MIPS32 executable");
    }
}

uint32_t ElfFile::entry() const {
    return be32toh(record<Elf32_Ehdr>(0).e_entry);
}

std::vector<ElfFile::Segment> ElfFile::segments() const {
    const auto header = record<Elf32_Ehdr>(0);
    std::vector<Segment> result;
    for (size_t i = 0; i < be16toh(header.e_phnum); ++i) {
        const auto segment = record<Elf32_Phdr>(be32toh(header.e_phoff), i);
        if (be32toh(segment.p_type) == PT_LOAD) {
            // The size in the file, not the one in memory: a segment's zero-filled tail is not
            // part of the result.
            const uint32_t size = be32toh(segment.p_filesz);
            const uint8_t* first = range(be32toh(segment.p_offset), size);
            result.push_back({be32toh(segment.p_vaddr), {first, first + size}});
        }
    }
    return result;
}

uint32_t ElfFile::symbol(std::string_view name) const {
    const auto header = record<Elf32_Ehdr>(0);
    for (size_t i = 0; i < be16toh(header.e_shnum); ++i) {
        const auto section = record<Elf32_Shdr>(be32toh(header.e_shoff), i);
        if (be32toh(section.sh_type) != SHT_SYMTAB) {
            continue;
        }
        // A symbol table's sh_link is the index of the section that holds its names.
        const auto strings = record<Elf32_Shdr>(be32toh(header.e_shoff), be32toh(section.sh_link));
        const uint32_t size = be32toh(strings.sh_size);
        const std::string names(
            reinterpret_cast<const char*>(range(be32toh(strings.sh_offset), size)), size);
        for (size_t k = 0; k < be32toh(section.sh_size) / sizeof(Elf32_Sym); ++k) {
            const auto symbol = record<Elf32_Sym>(be32toh(section.sh_offset), k);
            // at() throws for a name offset outside the table, and the terminator of std::string
            // ends a last name that the table leaves open.
            if (name == &names.at(be32toh(symbol.st_name))) {
                return be32toh(symbol.st_value);
            }
        }
    }
    throw std::runtime_error("the ELF file has no symbol " + std::string(name));
}
