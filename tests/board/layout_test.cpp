/*
 * Builds real images with the workshop helpers and holds them against values written out here by
 * hand. One test assembles the expected ELF file around the blob and compares it byte for byte,
 * one checks where symbols land around the end of the stream, and one searches the disassembly for
 * registers. They share one scratch build folder that the next build overwrites, so a tool reading
 * a file there must run before that build.
 */
#include <gtest/gtest.h>

#include <regex>

#include "tests/board/workshop.h"

using namespace std::string_view_literals;

namespace {

// Appends in big-endian order whatever the host's own order is: 0x7F454C46 becomes the bytes 7F 45
// 4C 46.
void add_words(Bytes& file, std::initializer_list<uint32_t> words) {
    for (const uint32_t word : words) {
        for (const int shift : {24, 16, 8, 0}) {
            file.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
}

// Word for word what a boot monitor is promised.
Bytes image_file_for(const Bytes& blob) {
    const auto size = static_cast<uint32_t>(blob.size());
    // The symbol table starts at the blob's end rounded up to a word: for 101 bytes, 0x1065
    // becomes 0x1068.
    const uint32_t tables = (0x1000 + size + 3) & ~3U;
    Bytes file;
    add_words(file, {0x7F454C46, 0x01020100, 0, 0, 0x00020008, 1, 0x80060000, 0x34, tables + 212});
    add_words(file, {0, 0x00340020, 0x00010028, 0x00050004});
    add_words(file, {1, 0x1000, 0x80060000, 0x80060000, size, size, 5, 0x1000});
    file.resize(0x1000);
    file.insert(file.end(), blob.begin(), blob.end());
    // Pads the blob to the tables and adds 16 zero bytes, the null symbol. With the five symbols
    // below, the table takes 96 bytes.
    file.resize(tables + 16);
    add_words(file, {0, 0x80060000, 0, 0x03000001});
    add_words(file, {1, 0x80060000, 0, 0x10000001});
    add_words(file, {9, size, 0, 0x1000FFF1});
    add_words(file, {33, 0x80060000, 0, 0x10000001});
    add_words(file, {58, 0x80060000 + size, 0, 0x10000001});
    // The string tables take 81 and 33 bytes. 96 + 81 + 33 is 210, padded to 212 so that the
    // section headers are aligned. The sv suffix keeps the full length despite the zeros inside.
    const auto names = "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0"
                       "_binary_loader_bin_end\0\0.symtab\0.strtab\0.shstrtab\0.text\0"sv;
    file.insert(file.end(), names.begin(), names.end());
    file.resize(tables + 212 + 40);
    add_words(file, {27, 1, 6, 0x80060000, 0x1000, size, 0, 0, 1, 0});
    add_words(file, {1, 2, 0, 0, tables, 96, 3, 2, 4, 16});
    add_words(file, {9, 3, 0, 0, tables + 96, 81, 0, 0, 1, 0});
    add_words(file, {17, 3, 0, 0, tables + 177, 33, 0, 0, 1, 0});
    return file;
}

} // namespace

TEST(Layout, ImageFileForEachBlobSizeModulo4) {
    // The stub is a multiple of 4 bytes long, so these lengths need 0, 3, 2 and 1 bytes of padding
    // before the tables.
    for (size_t length = 100; length < 104; ++length) {
        SCOPED_TRACE(length);
        const Bytes stream = resized(liblzma_stream(sample(40)), length);
        const Image image = image_of_stream(stream);
        EXPECT_EQ(image.stream(), stream);
        EXPECT_EQ(image.file.bytes, image_file_for(image.blob));

        const Finished readelf =
            run({cross("readelf"), "--all", "--enable-checks", scratch("build/image.elf")});
        EXPECT_EQ(readelf.status, 0);
        // A mere warning fails the test too, even if the status is 0.
        EXPECT_EQ(readelf.err, "");
    }
}

TEST(Layout, MemoryMap) {
    const Bytes stream = liblzma_stream(sample(40));
    const uint32_t stub_size = image_of_stream(stream).stub_size();
    EXPECT_EQ(stub_size % 4, 0);
    // The lowest case leaves 0x3001 = 12289 bytes for stub and stream, so at least 2049 for the
    // stream. A much larger stub would wrap the unsigned subtraction in the loop.
    ASSERT_LE(stub_size, 10240);

    const std::pair<const char*, uint32_t> offsets[] = {
        {"globals_start", 0}, {"payload_left", 0}, {"payload_next", 4},
        {"lzma_props", 8},    {"kernel_size", 24}, {"kernel_load_addr", 28},
        {"globals_end", 32},  {"stack_top", 8224}, {"lzma_workspace", 8224},
    };
    // The globals start at the stream's end rounded up to 32 bytes. The ends tried are one past a
    // boundary, on one and one short of the next.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x81803001, 0x81803020}, {0x81803020, 0x81803020}, {0x8180303F, 0x81803040}};
    for (const auto& [stream_end, globals] : cases) {
        SCOPED_TRACE(hex(stream_end));
        const Image image = image_of_stream(resized(stream, stream_end - link_address - stub_size));
        EXPECT_EQ(image["startup"], link_address);
        EXPECT_EQ(image["payload_stream_end"], stream_end);
        EXPECT_EQ(link_address + image.blob.size(), stream_end);
        for (const auto& [symbol, offset] : offsets) {
            EXPECT_EQ(image[symbol], globals + offset) << symbol;
        }
    }
}

// On any path, not only those that the other tests take.
TEST(Layout, CodeLeavesReservedAndOptionalRegistersAlone) {
    image_of_kernel(sample(1));
    const Finished objdump = run({cross("objdump"), "-d", scratch("build/loader.elf")});
    // An empty disassembly would pass the search below, so a known function has to show up first.
    ASSERT_NE(objdump.out.find("<LzmaDec_DecodeToDic>:"), std::string::npos);
    std::smatch found;
    EXPECT_FALSE(std::regex_search(objdump.out, found, std::regex(R"(\b(gp|k0|k1)\b|\$f|\$ac)")))
        << found.str();
}
