// The build's steps that run on the host.
//
//     imagetool STEP FROM TO NAME
//
//     take-kernel   check a raw kernel and copy it
//     pack          make a stream of a raw kernel
//     take-stream   check a stream and copy it
//     wrap          check the blob and make the image file of it
//
// NAME is the file that the user gave to the build, and the one that a refusal names.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "boot/memory_map.h"
#include "image/checks.h"
#include "image/pack.h"
#include "image/wrap.h"

namespace fs = std::filesystem;

namespace {

// A file that fills this is over every limit, so there is no need to read on.
constexpr size_t read_limit = std::max(MAX_KERNEL_SIZE, MAX_BLOB_SIZE) + 1;

Bytes read_file(const fs::path& path) {
    Bytes bytes(read_limit);
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes));
    if (!file.is_open() || file.bad()) {
        throw Refusal(errno == EISDIR ? "is a folder, not a file"
                                      : std::string("cannot be read: ") + std::strerror(errno));
    }
    if (file.gcount() == 0) {
        throw Refusal("is empty");
    }
    bytes.resize(static_cast<size_t>(file.gcount()));
    return bytes;
}

// A failure may leave the file torn: the build uses nothing that a failed step wrote.
void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    }
}

void run(const std::string& step, const fs::path& from, const fs::path& to) {
    const Bytes input = read_file(from);
    if (step == "take-kernel") {
        check_kernel(input);
        write_file(to, input);
    } else if (step == "pack") {
        write_file(to, pack_kernel(input));
    } else if (step == "take-stream") {
        check_stream(input);
        write_file(to, input);
    } else if (step == "wrap") {
        check_blob(input);
        write_file(to, wrap_blob(input));
    } else {
        throw std::runtime_error("there is no step " + step);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: imagetool take-kernel|pack|take-stream|wrap FROM TO NAME\n";
        return 2;
    }
    try {
        run(argv[1], argv[2], argv[3]);
        return 0;
    } catch (const Refusal& refusal) {
        std::cerr << "error: '" << argv[4] << "' " << refusal.what() << ".\n";
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << ".\n";
    }
    return 1;
}
