// Reads a 32-bit big-endian MIPS executable. Whatever is wrong with it is thrown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

std::vector<uint8_t> read_file(const std::filesystem::path& path);

class ElfFile {
public:
    struct Segment {
        uint32_t address;
        std::vector<uint8_t> bytes;
    };

    explicit ElfFile(const std::filesystem::path& path);

    uint32_t entry() const;
    std::vector<Segment> segments() const; // the loadable ones
    uint32_t symbol(std::string_view name) const;

    std::vector<uint8_t> bytes;

private:
    const uint8_t* range(size_t offset, size_t size) const;

    template <typename Record>
    Record record(size_t table_offset, size_t index = 0) const;
};
