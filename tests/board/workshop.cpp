/*
 * Gives the board tests their scratch folder, child processes and builds. A test's input is
 * written to the folder, make runs on it in a child process, and an Image then loads the results
 * from the build folder. Output goes through fixed file names in the same folder, so calls must
 * follow one another and not overlap.
 */
#include "tests/board/workshop.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

struct TemporaryFolder {
    TemporaryFolder() {
        // mkdtemp writes the final name over the X's, so it needs the string's own buffer. The
        // member is initialised before this body runs, although it is declared below.
        if (mkdtemp(path.data()) == nullptr) {
            throw std::runtime_error("cannot make " + path);
        }
    }
    ~TemporaryFolder() { fs::remove_all(path); }

    std::string path = fs::temp_directory_path() / "vintrel-XXXXXX";
};

std::string text_of(const fs::path& path) {
    const Bytes bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
}

// The variable comes with its equals sign, as in "KERNEL=". Each call overwrites the input file
// and the results of the build before it.
Image build(const std::string& variable, const Bytes& input) {
    const Finished finished = make({"image", variable + write_file(scratch("input"), input)});
    if (finished.status != 0) {
        throw std::runtime_error("the build failed: " + finished.err);
    }
    return Image();
}

} // namespace

fs::path scratch(const std::string& name) {
    // Made at the first call and removed when the test program exits normally.
    static const TemporaryFolder folder;
    return fs::path(folder.path) / name;
}

std::string write_file(const fs::path& path, const Bytes& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a child process opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    return path;
}

// The child writes to files rather than pipes, so the parent can simply wait for its end and then
// read both. The names are fetched before the fork, so the folder belongs to the parent.
Finished run(const std::vector<std::string>& command) {
    const fs::path out = scratch("stdout");
    const fs::path err = scratch("stderr");
    std::fflush(nullptr); // or the child would write our buffered output once more
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        if (std::freopen(out.c_str(), "w", stdout) == nullptr ||
            std::freopen(err.c_str(), "w", stderr) == nullptr) {
            // _exit skips the destructors of statics, so a failing child does not delete the
            // folder that its parent still uses.
            _exit(127);
        }
        for (const char* name : {"MAKEFLAGS", "MAKELEVEL", "KERNEL", "STREAM", "V"}) {
            unsetenv(name); // those of the make that started the tests
        }
        // The extra element stays null and ends the list, as execvp demands.
        std::vector<char*> argv(command.size() + 1);
        for (size_t i = 0; i < command.size(); ++i) {
            argv[i] = const_cast<char*>(command[i].c_str());
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // The status is kept raw: exit code 1 comes out as 256, and 0 means a normal exit with code 0.
    if (child < 0 || waitpid(child, &status, 0) != child) {
        throw std::runtime_error("cannot run " + command[0]);
    }
    return {status, text_of(out), text_of(err)};
}

std::string cross(const std::string& tool) {
    const char* prefix = std::getenv("CROSS_COMPILE");
    return (prefix != nullptr ? prefix : "mips-linux-gnu-") + tool;
}

Finished make(const std::vector<std::string>& arguments) {
    // O= stands ahead of the caller's arguments because make lets the last setting of a variable
    // win.
    std::vector<std::string> command{"make", "-j8", "O=" + scratch("build").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run(command);
}

Image::Image(const fs::path& folder)
    : file(folder / "image.elf"), loader(folder / "loader.elf"),
      blob(read_file(folder / "loader.bin")) {}

Image image_of_kernel(const Bytes& kernel) {
    return build("KERNEL=", kernel);
}

Image image_of_stream(const Bytes& stream) {
    return build("STREAM=", stream);
}

// For each 32-byte line, 0x15 writes the data cache back and then 0x10 invalidates the instruction
// cache. The other way round, stale code could be fetched again. Two lines from 0x81800000 give
// four events, the last at 0x81800020.
std::vector<Event> cache_pass(uint32_t first, uint32_t lines) {
    std::vector<Event> events;
    for (uint32_t i = 0; i < lines; ++i) {
        events.push_back({Event::Kind::cache, first + 32 * i, 0x15});
        events.push_back({Event::Kind::cache, first + 32 * i, 0x10});
    }
    return events;
}

// GoogleTest finds this by its name and uses it when a comparison of events fails. The names are
// indexed by the kind's number, so they must keep the order of Event::Kind.
void PrintTo(const Event& event, std::ostream* out) {
    const char* kinds[] = {"uart_read", "uart_write", "cp0_write", "cache", "sync", "ehb"};
    *out << kinds[static_cast<int>(event.kind)] << ' ' << hex(event.where) << ' '
         << hex(event.what);
}
