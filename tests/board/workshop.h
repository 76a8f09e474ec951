// Runs the real build for the tests, in a temporary folder that goes when they end. The tests are
// started in the project's top folder.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "sim/monitor.h"
#include "tests/streams.h"

// Written out again, so that a slip in the loader's own memory map shows.
constexpr uint32_t load_address = 0x80060000;
constexpr uint32_t link_address = 0x81800000;
constexpr uint32_t size_limit = 0x017A0000;

std::filesystem::path scratch(const std::string& name);
std::string write_file(const std::filesystem::path& path, const Bytes& bytes); // returns the path

struct Finished {
    int status; // as waitpid gives it
    std::string out;
    std::string err;
};

// With no shell between, in a process group of its own.
Finished run(const std::vector<std::string>& command);
std::string cross(const std::string& tool);

// With O=scratch("build"), unless the arguments say otherwise.
Finished make(const std::vector<std::string>& arguments);

// The results of a build.
struct Image {
    explicit Image(const std::filesystem::path& folder = scratch("build"));

    uint32_t operator[](std::string_view symbol) const { return loader.symbol(symbol); }
    uint32_t stub_size() const { return loader.symbol("payload_stream_start") - link_address; }
    Bytes stream() const { return {blob.begin() + stub_size(), blob.end()}; }

    ElfFile file;
    ElfFile loader;
    Bytes blob;
};

// These throw if the build fails.
Image image_of_kernel(const Bytes& kernel);
Image image_of_stream(const Bytes& stream);

// The events of a cache pass over `lines` lines.
std::vector<Event> cache_pass(uint32_t first, uint32_t lines);

void PrintTo(const Event& event, std::ostream* out);
