/*
 * Runs the project's own make as a user would and compares the resulting files byte for byte with
 * an image built before. Most tests share one build folder, scratch("build"), which a plain
 * Image() reads; each therefore first builds a known image there and then tries to upset it, with
 * bad input, a killed or waiting build, a full disk or misleading dates. Tests that need to change
 * sources, or to see exactly which files a build makes, work on a copy of the project instead.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <set>

#include "tests/board/workshop.h"

namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// All that `make image` needs, somewhere else.
std::string copy_of_project(const std::string& name) {
    fs::create_directory(scratch(name));
    // The paths are relative, so the tests have to be started in the project's folder.
    for (const char* item : {"Makefile", "boot", "console", "image", "sim", "unpack"}) {
        fs::copy(item, scratch(name) / item, fs::copy_options::recursive);
    }
    return scratch(name);
}

std::set<fs::path> contents_of(const fs::path& folder) {
    // Names only: a file whose contents changed would not show.
    return {fs::recursive_directory_iterator(folder), fs::recursive_directory_iterator()};
}

// EXPECT_TRUE with == rather than EXPECT_EQ, which would print whole files when they differ.
void expect_same(const Image& a, const Image& b) {
    EXPECT_TRUE(a.file.bytes == b.file.bytes);
    EXPECT_TRUE(a.loader.bytes == b.loader.bytes);
    EXPECT_TRUE(a.blob == b.blob);
}

} // namespace

TEST(Build, PacksWithTheAgreedHeader) {
    // The kernel's size has three different bytes, so their order shows: 0x010203 is stored as 3,
    // 2, 1 from the sixth byte on, in a field of eight bytes.
    EXPECT_EQ(resized(image_of_kernel(sample(0x010203)).stream(), 13),
              (Bytes{0x6D, 0, 0, 0x80, 0, 3, 2, 1, 0, 0, 0, 0, 0}));
}

TEST(Build, RefusesWhatWouldNotBoot) {
    const Bytes stream = liblzma_stream(sample(500));
    // The image that must survive each refusal below.
    const Image last = image_of_stream(stream);
    int files = 0;
    // Each call makes a file of its own, so that the path in a message belongs to one case only.
    const auto file = [&files](const Bytes& bytes) {
        return write_file(scratch("bad " + std::to_string(++files)), bytes);
    };
    // The limits are tried one byte beyond what the boot tests show to work: size_limit is
    // 24772608, so 24772609 is refused, and so is a stream that with the stub takes size_limit +
    // 1. The size of 2^32 + 500 must be reported in full, not as its low half, 500.
    const struct {
        std::string variable;
        std::string path;
        const char* reason;
    } cases[] = {
        {"KERNEL", scratch("absent"), "No such file"},
        {"STREAM", scratch("absent"), "No such file"},
        {"KERNEL", "", "No such file"},
        {"KERNEL", "/proc/self/mem", "cannot be read"}, // not even by root
        {"KERNEL", scratch("build"), "is a folder"},
        {"KERNEL", file({}), "is empty"},
        {"KERNEL", file(Bytes(size_limit + 1)), "is too large"},
        {"KERNEL", file(last.loader.bytes), "is an ELF file"},
        {"STREAM", file(liblzma_stream(last.loader.bytes)), "unpacks to an ELF file"},
        {"STREAM", file(resized(stream, 12)), "13-byte LZMA header"},
        {"STREAM", file(with_byte(stream, 0, 225)), "properties byte is 225"},
        {"STREAM", file(with_size(stream, 0)), "size of 0 bytes"},
        {"STREAM", file(with_size(stream, size_limit + 1)), "size of 24772609 bytes"},
        {"STREAM", file(with_size(stream, (1ULL << 32) + 500)), "size of 4294967796 bytes"},
        {"STREAM", file(with_size(stream, UINT64_MAX)), "open, as xz --format=lzma does; give"},
        {"STREAM", file(resized(stream, 13)), "data error"},
        {"STREAM", file(resized(stream, 100)), "data error"},
        {"STREAM", file(with_size(stream, 501)), "early end marker"},
        {"STREAM", file(resized(stream, size_limit - last.stub_size() + 1)), "would overlap"},
        {"STREAM", file(resized(stream, size_limit + 100)), "would overlap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable + "=" + c.path + ": " + c.reason);
        const Finished finished = make({"image", c.variable + "=" + c.path});
        // Only the first line counts: the reason must come before anything that make adds, and
        // must name the file.
        const std::string sentence = finished.err.substr(0, finished.err.find('\n'));
        EXPECT_NE(finished.status, 0);
        EXPECT_TRUE(contains(sentence, "'" + c.path + "'") && contains(sentence, c.reason))
            << finished.err;
        expect_same(Image(), last);
    }

    // Each input would do by itself; it is the choice between them that is refused.
    const Finished both = make({"image", "KERNEL=" + file(sample(9)), "STREAM=" + file(stream)});
    EXPECT_NE(both.status, 0);
    EXPECT_TRUE(contains(both.err, "are both given")) << both.err;
}

// The script's loop ends with the last argument in $output, so it counts on each tool being given
// its output last. Without STEP the pattern becomes "no step", which is in no command, and the
// tool simply runs. `kill -KILL 0` goes to the whole process group, so make dies with the script
// and gets no chance to delete the torn output.
TEST(Build, KilledHalfWayLeavesTheLastImageAndRecovers) {
    // It stands before every cross tool. In the place of the command that holds $STEP, it tears the
    // output and kills the build.
    const std::string killer = write_file(scratch("killer"), bytes_of(R"(
        for output; do :; done
        case $* in *"${STEP-no step}"*) echo torn >"$output"; kill -KILL 0; esac
        exec "$@")"));
    const fs::path out = scratch("killed");
    // A STEP among the arguments reaches the script because make passes variables from its command
    // line on to its commands through the environment.
    const auto build = [&](const Bytes& kernel, std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.end(), {"image", "O=" + out.string(),
                                           "CROSS_COMPILE=sh " + killer + " " + cross(""),
                                           "KERNEL=" + write_file(scratch("kernel"), kernel)});
        return make(arguments).status;
    };
    // Built in the usual folder, without the killer; the bytes must not depend on either.
    const Image last = image_of_kernel(sample(100));
    const Image next = image_of_kernel(sample(200));

    const std::pair<const char*, const char*> cases[] = {
        {"STEP=cache.cpp", "obj/target/unpack/cache.o.partial"},
        {"STEP=stream.S", "obj/payload/stream.o"},
        {"STEP=objcopy", "obj/payload/loader.bin"},
    };
    for (const auto& [step, output] : cases) {
        SCOPED_TRACE(step);
        // Each round starts from a complete build of the first kernel, so a torn file from the
        // round before cannot help or hinder.
        ASSERT_EQ(build(sample(100)), 0);
        // The kernel does not affect cache.o, which would be up to date; --what-if makes make
        // treat its source as just changed.
        EXPECT_EQ(build(sample(200), {"--what-if=unpack/cache.cpp", step}), SIGKILL);
        // Shows that the build died at the intended step; otherwise the checks around this one
        // would prove little.
        EXPECT_EQ(read_file(out / output), bytes_of("torn\n"));
        expect_same(Image(out), last);

        // The torn file is newer than its sources, so going by dates alone would keep it.
        ASSERT_EQ(build(sample(200)), 0);
        expect_same(Image(out), next);
    }
}

// How the script keeps order: opening the FIFO for writing blocks until the first build has opened
// it for reading, so the kill strikes make while its child is still reading. The second build gets
// `4>&-`, because a writing end left open in it would keep the reader from ever seeing the end of
// the file. Reading descriptor 3 to its end waits for what the first build left behind, and `wait
// $!` returns the second build's status.
TEST(Build, WaitsForWhatAKilledBuildLeftRunning) {
    // A FIFO for a kernel holds the first build inside its turn. It is let go once the second has
    // said that it waits, or has ended. No step goes by the clock; the timeout only ends a hang.
    const std::string script = R"(
        out=$1 fifo=$2 first=$3 second=$4 goals=$5
        rm -f "$fifo"; mkfifo "$fifo"
        exec 3< <(exec make O="$out" KERNEL="$fifo" image)
        exec 4>"$fifo"
        kill -KILL $!
        exec 5< <(exec make -j8 O="$out" KERNEL="$second" $goals 2>&1 4>&-)
        grep -m1 Waiting <&5
        cat "$first" >&4; exec 4>&-
        cat <&3; cat <&5
        wait $!)";
    const std::string first = write_file(scratch("first"), sample(100));
    const std::string second = write_file(scratch("second"), sample(200));
    const Image expected = image_of_kernel(sample(200));

    // $goals is unquoted in the script, so "clean image" becomes two goals: cleaning has to wait
    // for its turn as well.
    for (const char* goals : {"image", "clean image"}) {
        SCOPED_TRACE(goals);
        // The second "bash" becomes $0, so the script's arguments start at $1 with the build
        // folder.
        const Finished finished = run({"timeout", "200", "bash", "-c", script, "bash",
                                       scratch("build"), scratch("fifo"), first, second, goals});
        ASSERT_EQ(finished.status, 0) << finished.out << finished.err;
        EXPECT_TRUE(contains(finished.out, "Waiting for another build")) << finished.out;
        expect_same(Image(), expected);
    }
}

TEST(Build, FullDiskLeavesTheLastImage) {
    const Image last = image_of_kernel(sample(100));
    const fs::path next_image = scratch("build/obj/payload/image.elf");
    fs::remove(next_image);
    // Each write to /dev/full fails as on a full disk, so the linker meets the error at the place
    // where the new image is made.
    fs::create_symlink("/dev/full", next_image);
    const Finished finished = make({"image"});
    // Removed before the first ASSERT, which could leave the test and the link with it.
    fs::remove(next_image);
    ASSERT_NE(finished.status, 0);
    EXPECT_TRUE(contains(finished.err, "No space left on device")) << finished.err;
    expect_same(Image(), last);
}

TEST(Build, HoldsTheNamedInputWhateverTheFolderHeld) {
    // The kernels differ in their last byte only, so neither the size nor the start of the file
    // tells them apart.
    const Bytes a = with_byte(sample(300), 299, 'a');
    const Bytes b = with_byte(sample(300), 299, 'b');
    const std::string kernel_a = "KERNEL=" + write_file(scratch("a"), a);
    const std::string kernel_b = "KERNEL=" + write_file(scratch("b"), b);
    const std::string stream_b = "STREAM=" + write_file(scratch("b.lzma"), liblzma_stream(b));

    const Image image_a = image_of_kernel(a);
    // cp -r gives the copies the present time, so the files for kernel a do not look old.
    ASSERT_EQ(run({"cp", "-r", scratch("build"), scratch("old")}).status, 0);
    const Image image_b = image_of_kernel(b);
    ASSERT_NE(image_a.stream(), image_b.stream()) << "an input of the same size is another input";

    // Each case leaves a folder whose dates or contents mislead: outputs for kernel a that are
    // newer than kernel b, a single file from the old build among new ones, or a folder last built
    // from a stream. The last one asks for the image by its path instead of by the goal's name.
    const struct {
        std::string built_before;
        std::string then; // in the build folder; ../old is that folder as it was for kernel a
        std::string goal = "image";
    } cases[] = {
        {kernel_b, "cp ../old/image.elf ."},
        {kernel_b, "cp ../old/loader.bin ."},
        {kernel_b, "cp ../old/loader.elf ."},
        {kernel_b, "cp ../old/obj/payload/kernel.lzma obj/payload"},
        {kernel_a, "touch -d tomorrow obj/payload/kernel.lzma"},
        {kernel_a, "touch -d tomorrow obj/payload/* *.elf *.bin"},
        {stream_b, "true"},
        {kernel_a, "true", scratch("build/image.elf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.built_before + "; " + c.then + "; make " + c.goal);
        ASSERT_EQ(make({"image", c.built_before}).status, 0);
        // env -C makes the build folder the current one, so that ../old is the copy beside it.
        ASSERT_EQ(run({"env", "-C", scratch("build"), "sh", "-c", c.then}).status, 0);
        // Kernel b is named each time, so image b must come out, whatever the step before left.
        EXPECT_EQ(make({c.goal, kernel_b}).status, 0);
        expect_same(Image(), image_b);
    }
}

TEST(Build, HoldsTheNamedInputWhateverItsNameOrDate) {
    const Image expected = image_of_kernel(sample(300));
    // Quotes, a space, a semicolon, backquotes, make's functions and a backslash at the end. If
    // make or the shell expanded the name instead of passing it on, the build would be killed,
    // stop with an error or look for another file.
    const std::string name = "it's \"a\" $(shell kill $$PPID) $(error no) `exit` ; #%*\\";
    // The stream is the one inside the expected image, so both variables must lead to the same
    // bytes.
    for (const auto& [variable, bytes] :
         {std::pair("KERNEL=", sample(300)), std::pair("STREAM=", expected.stream())}) {
        // Puts another kernel's image into the folder, so that the expected one cannot simply be
        // left over.
        image_of_kernel(sample(301));
        const std::string path = write_file(scratch(name), bytes);
        // A year older than everything built: by its date, the input would never seem changed.
        fs::last_write_time(path, fs::last_write_time(path) - std::chrono::years(1));

        const Finished first = make({"image", variable + path});
        ASSERT_EQ(first.status, 0) << first.err;
        expect_same(Image(), expected);

        const auto built = fs::last_write_time(scratch("build/image.elf"));
        const Finished second = make({"image", variable + path});
        // With the same input again, make must say nothing and leave the image's date alone.
        EXPECT_EQ(second.out + second.err, "");
        EXPECT_TRUE(fs::last_write_time(scratch("build/image.elf")) == built);
        EXPECT_FALSE(fs::exists(scratch("build/obj/payload/image.elf")))
            << "left there by root, it would stop the user's next build";
    }
}

TEST(Build, GivesTheSameBytesInAnotherFolder) {
    ASSERT_EQ(make({"image"}).status, 0);
    const std::string elsewhere = copy_of_project("some other place");
    // O is relative, and -C changes the folder first, so the output goes to `out` inside the copy.
    const Finished finished = make({"-C", elsewhere, "O=out", "image"});
    ASSERT_EQ(finished.status, 0) << finished.err;
    expect_same(Image(elsewhere + "/out"), Image());
}

TEST(Build, CleanRemovesWhatWasBuiltAndNothingElse) {
    const std::string project = copy_of_project("tidy");
    const fs::path out = project + "/out";
    // Stray files go where the build puts its own objects and have names like them, so removing
    // whole folders or *.o would be noticed.
    fs::create_directories(out / "obj/target");
    write_file(out / "obj/mine.o", {});
    write_file(out / "obj/target/mine.o", {});
    const std::set<fs::path> mine = contents_of(out);

    ASSERT_EQ(make({"-C", project, "O=out", "boot"}).status, 0);
    const Image built(out);
    // make cannot parse this line. Were the dependency file read before cleaning, `clean` itself
    // would fail.
    write_file(out / "obj/target/unpack/cache.o.d", bytes_of("torn"));
    // Both goals in one call: the image must be built after the cleaning, not removed by it.
    const Finished again = make({"-C", project, "O=out", "clean", "image"});
    ASSERT_EQ(again.status, 0) << again.err;
    // Here O comes from the environment, not from the command line. The check that follows wants
    // `out` untouched, so such an O must not choose the folder to be cleaned.
    EXPECT_EQ(run({"env", "O=out", "make", "-C", project, "clean"}).status, 0);
    expect_same(Image(out), built);

    EXPECT_EQ(make({"-C", project, "O=out", "clean"}).status, 0);
    EXPECT_EQ(contents_of(out), mine);
}

TEST(Build, RefusesAFolderNameThatIsSyntax) {
    const std::string project = copy_of_project("odd");
    // --dry-run keeps a wrongly accepted name from removing anything. It would not hold back
    // $(shell ...), which runs as soon as make expands it; the file `ran` would then appear in the
    // project, where -C leads.
    for (const char* folder : {"O=", "O=a b", "O=a$b", "O=$(shell touch ran)x"}) {
        const Finished finished = make({"-C", project, "--dry-run", "clean", folder});
        EXPECT_NE(finished.status, 0) << folder;
        EXPECT_TRUE(contains(finished.err, "O must name one folder")) << finished.err;
    }
    EXPECT_FALSE(fs::exists(project + "/ran"));
}

// Each fault goes into a header of a project that is already built: it must be noticed there too.
TEST(Build, LinkFailsWhenTheLayoutIsBroken) {
    const std::string project = copy_of_project("broken");
    ASSERT_EQ(make({"-C", project, "O=out", "image"}).status, 0);
    const std::string header = project + "/unpack/cache.h";
    const Bytes original = read_file(header);
    // One fault for each check at link time: data with an initial value, one zeroed word more than
    // the eight globals, a constructor to run at startup, and an unknown section. [[gnu::used]]
    // keeps the compiler from dropping variables that nobody reads.
    const std::pair<const char*, const char*> cases[] = {
        {"[[gnu::used]] static int counter = 1;", "no writable data"},
        {"[[gnu::used]] static int ninth;", "eight global words"},
        {"static struct S { S() { asm volatile(\"nop\"); } } s;", "static constructors"},
        {"[[gnu::used, gnu::section(\".odd\")]] static const int odd = 1;", "stray section"},
    };
    for (const auto& [code, reason] : cases) {
        // write_file() restores the header first, so the faults do not pile up. The temporary
        // stream is closed at the end of this statement, before make reads the file.
        std::ofstream(write_file(header, original), std::ios::app) << code;
        const Finished finished = make({"-C", project, "O=out", "image"});
        EXPECT_NE(finished.status, 0) << code;
        EXPECT_TRUE(contains(finished.err, reason)) << finished.err;
    }
}

TEST(Build, RefusesAnotherVersionOfTheSdkAndRecovers) {
    const fs::path sdk = scratch("sdk");
    fs::create_directory(sdk);
    for (const char* name : {"LzmaDec.c", "LzmaDec.h", "LzmaEnc.c", "LzFind.c"}) {
        // The files exist but are empty, so it must be the version that is refused, not a missing
        // file.
        write_file(sdk / name, {});
    }
    write_file(sdk / "7zVersion.h", bytes_of("#define MY_VER_MAJOR 9\n#define MY_VER_MINOR 20\n"));
    const std::string folder = "O=" + scratch("other").string();
    // With -k make goes on after an error as far as it can, and the build still has to fail.
    const Finished finished = make({"-k", "image", "LZMA_SDK=" + sdk.string(), folder});
    EXPECT_NE(finished.status, 0);
    EXPECT_TRUE(contains(finished.err, "needs version 9.22 of the LZMA SDK")) << finished.err;

    fs::remove_all(sdk);
    // Same folder, but the SDK of the failed attempt is gone: nothing that it left behind may
    // still refer to it.
    const Finished plain = make({"image", folder});
    EXPECT_EQ(plain.status, 0) << plain.err;
}

TEST(Build, CallsTheSdkMissingOnlyWhenItIs) {
    const std::string folder = "O=" + scratch("forced").string();
    const Finished absent = make({"-k", "image", "LZMA_SDK=" + scratch("absent").string(), folder});
    EXPECT_NE(absent.status, 0);
    EXPECT_TRUE(contains(absent.err, "LzmaDec.c is missing")) << absent.err;

    // -B remakes every target, existing or not, so a rule that reports an SDK file as missing
    // could run although the file is there.
    const Finished forced = make({"-B", "image", folder});
    EXPECT_EQ(forced.status, 0) << forced.err;
}
