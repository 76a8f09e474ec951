# The Vintrel kernel loader. `make help` lists the targets and the variables.

CROSS_COMPILE ?= mips-linux-gnu-
LZMA_SDK      ?= /usr/include/lzma
HOSTCC        ?= gcc
HOSTCXX       ?= g++

# O counts only on the command line. It becomes part of Make's rules and of commands, so it cannot
# hold what either takes for syntax; $(value) keeps Make from expanding it before that is tested.
ifneq ($(origin O),command line)
override O := build
endif
override O := $(patsubst ~/%,$(HOME)/%,$(value O))
SYNTAX := : ; = % \# $$ \ ' " ` ( ) [ ] < > | & * ?
ifneq ($(words $(O))$(strip $(foreach c,$(SYNTAX),$(findstring $(c),$(O)))),1)
$(error O must name one folder, without spaces or any of $(SYNTAX))
endif

MAKEFLAGS += --no-builtin-rules
.DELETE_ON_ERROR:
.DEFAULT_GOAL := image
.PHONY: image boot bench test lint clean help FORCE

# A recipe is one shell script, which stops at the first line that fails. Its first line's @ or $(Q)
# holds for all of it.
.ONESHELL:
.SHELLFLAGS := -ec

help:
	@echo 'make image KERNEL=file   pack a raw kernel and build $(O)/image.elf'
	echo 'make image STREAM=file   the same from a kernel that is already packed'
	echo 'make image               the same with the demo kernel'
	echo 'make boot [KERNEL=file]  build the image and boot it on the simulated board'
	echo 'make bench KERNEL=file   count what that boot costs'
	echo 'make test                run every test'
	echo 'make lint                run clang-format and clang-tidy'
	echo 'make clean               remove what was built'
	echo
	echo 'O=folder                 where to build ($(O))'
	echo 'CROSS_COMPILE=prefix     the target toolchain ($(CROSS_COMPILE))'
	echo 'LZMA_SDK=folder          the C sources of the LZMA SDK 9.22 ($(LZMA_SDK))'
	echo 'HOSTCC=, HOSTCXX=        the host compilers ($(HOSTCC), $(HOSTCXX))'
	echo 'V=1                      show whole commands'

# $(call say,NAME,file) is a command that prints a step's one short line.
ifeq ($(V),1)
Q   :=
say  = true
else
Q   := @
say  = printf '  %-7s %s\n' $(1) $(2)
endif

# ---- What is made of what ----------------------------------------------------------------------

OBJ       := $(O)/obj
TARGET    := $(OBJ)/target
HOST      := $(OBJ)/host
SANITIZED := $(OBJ)/sanitized
PAYLOAD   := $(OBJ)/payload

CONSOLE := console/number.cpp console/output.cpp console/print.cpp
DECODER := unpack/decoder.cpp sdk/LzmaDec.c
BOARD   := sim/board.cpp sim/elf_file.cpp sim/monitor.cpp

STUB        := boot/startup.S boot/globals.cpp $(CONSOLE) console/port.cpp unpack/kernel_boot.cpp \
    unpack/payload.cpp unpack/cache.cpp unpack/freestanding/string.cpp $(DECODER)
DEMO        := sim/demo_start.S sim/demo_kernel.cpp $(CONSOLE) console/port.cpp
IMAGETOOL   := $(wildcard image/*.cpp) $(DECODER) sdk/LzmaEnc.c sdk/LzFind.c
RUNNER      := sim/runner.cpp $(BOARD)
BOARD_TESTS := $(wildcard tests/board/*.cpp) tests/streams.cpp $(BOARD)
HOST_TESTS  := $(wildcard tests/host/*.cpp) tests/streams.cpp $(CONSOLE) $(DECODER)

# $(call objects,folder,sources)
objects = $(addprefix $(1)/,$(addsuffix .o,$(basename $(2))))

# ---- From the input to the image ---------------------------------------------------------------

# A file's name is data. $(value) keeps Make from expanding it, and recipes take it from the
# environment, as "$$INPUT", so that no shell parses it. A variable that is given but empty is
# refused like any missing file: a slip in a script must not yield an image of the demo kernel.
ifeq ($(origin KERNEL) $(origin STREAM),undefined undefined)
KERNEL := $(TARGET)/demo_kernel.bin
image: $(KERNEL)
endif
override KERNEL := $(value KERNEL)
override STREAM := $(value STREAM)
override INPUT  := $(KERNEL)$(STREAM)
export INPUT

ifneq ($(and $(KERNEL),$(STREAM)),)
$(error KERNEL='$(KERNEL)' and STREAM='$(STREAM)' are both given, but an image holds only one)
endif

# Packing alone is slow enough to skip: when this file, the packer, the kernel and the stream are,
# byte for byte, those of the last packing.
PACKING_SUMS := sha256sum Makefile $(HOST)/imagetool $(PAYLOAD)/kernel.bin $(PAYLOAD)/kernel.lzma

RESULTS        := loader.elf loader.bin image.elf
RESULTS_DIFFER := $(foreach f,$(RESULTS),! cmp -s $(PAYLOAD)/$(f) $(O)/$(f) ||) false

# No date decides anything here: the whole recipe runs every time. It works in $(PAYLOAD), and
# leaves the last results alone until all three new ones are good.
#
# Builds take turns. Every step inherits the lock, so it lasts until the last of them has ended,
# even if Make is killed, and no longer. It is on $(O), the one folder that clean does not remove.
image: $(TARGET)/boot/loader.ld $(call objects,$(TARGET),$(STUB)) $(HOST)/imagetool
	$(Q)exec 9<$(O)
	flock -n 9 || { echo 'Waiting for another build in $(O) to end.' >&2; flock 9; }
	mkdir -p $(PAYLOAD)
ifeq ($(STREAM),)
	$(HOST)/imagetool take-kernel "$$INPUT" $(PAYLOAD)/kernel.bin "$$INPUT"
	if ! $(PACKING_SUMS) 2>&1 | cmp -s - $(PAYLOAD)/packing.sums; then
	    $(call say,PACK,$(PAYLOAD)/kernel.lzma)
	    $(HOST)/imagetool pack $(PAYLOAD)/kernel.bin $(PAYLOAD)/kernel.lzma "$$INPUT"
	    $(PACKING_SUMS) >$(PAYLOAD)/packing.sums
	fi
	$(HOST)/imagetool take-stream $(PAYLOAD)/kernel.lzma $(PAYLOAD)/stream.lzma "$$INPUT"
else
	$(HOST)/imagetool take-stream "$$INPUT" $(PAYLOAD)/stream.lzma "$$INPUT"
endif
	$(ASSEMBLE) -DSTREAM_FILE='"$(PAYLOAD)/stream.lzma"' boot/stream.S -o $(PAYLOAD)/stream.o
	$(LINK) $(PAYLOAD)/stream.o -Map $(PAYLOAD)/loader.map -o $(PAYLOAD)/loader.elf
	$(CROSS_COMPILE)objcopy -O binary $(PAYLOAD)/loader.elf $(PAYLOAD)/loader.bin
	$(HOST)/imagetool wrap $(PAYLOAD)/loader.bin $(PAYLOAD)/image.elf "$$INPUT"
	if $(RESULTS_DIFFER); then
	    $(call say,IMAGE,$(O)/image.elf)
	    mv -f $(RESULTS:%=$(PAYLOAD)/%) $(O)
	else
	    rm -f $(RESULTS:%=$(PAYLOAD)/%)
	fi

# Without this, Make would call a result that is asked for by name up to date.
$(RESULTS:%=$(O)/%): image ;

# ---- Compiling and linking, which go by dates --------------------------------------------------

INCLUDES := -I. -isystem $(LZMA_SDK)
OUR_CXX  := -std=c++20 -Wall -Wextra -Wconversion -Wshadow -Werror

# What a boot stub can count on: an integer MIPS32r2 core, absolute addresses, no gp, no library.
TARGET_ARCH    := -EB -march=mips32r2 -mtune=74kc -mabi=32 -msoft-float -mno-abicalls -fno-pic -G0
TARGET_RUNTIME := -ffreestanding -fno-stack-protector -fno-asynchronous-unwind-tables
TARGET_CXX     := -fno-exceptions -fno-rtti

# The prefix map keeps this folder's name out of loader.elf.
TARGET_FLAGS = $(TARGET_ARCH) $(TARGET_RUNTIME) $(OPTIMISE) $(INCLUDES) \
    -nostdinc -Iunpack/freestanding -isystem "$$($(CROSS_COMPILE)gcc -print-file-name=include)" \
    -ffunction-sections -fdata-sections -g -ffile-prefix-map="$$PWD"=.

# Nearly every instruction of a boot is the decoder's, so it alone is built for speed. As `make
# bench` counts on a 3.5 MB kernel, these flags take 74.0 instructions for each unpacked byte, and:
#     -Os in their place                76.5
#     without -fno-schedule-insns       80.1
#     without -mtune=74kc (above)       74.7, and the stub is 76 bytes larger
#     without -fno-tree-ch              74.0, and the stub is 76 bytes larger
OPTIMISE := -Os
$(TARGET)/sdk/LzmaDec.o: OPTIMISE := -O2 -fno-schedule-insns -fno-tree-ch

HOST_FLAGS := -O2 -g $(INCLUDES)
SANITIZE   := -fsanitize=address,undefined -fno-sanitize-recover=all

# The encoder is built without threads.
%/sdk/LzmaDec.o: SDK_FLAGS := -include unpack/lzma_sdk.h
%/sdk/LzmaEnc.o %/sdk/LzFind.o: SDK_FLAGS := -D_7ZIP_ST

# A rule that links has its link script as its first prerequisite.
ASSEMBLE = $(CROSS_COMPILE)gcc $(TARGET_FLAGS) -Werror -Wa,--fatal-warnings -c
LINK     = $(CROSS_COMPILE)ld -EB --fatal-warnings --gc-sections -T $< $(filter %.o,$^)

# $(call produce,NAME,command) is the recipe for a command that takes its output's name last. Even a
# killed build leaves no torn file that passes for up to date.
define produce
$(Q)mkdir -p $(@D)
$(call say,$(1),$@)
$(2) $@.partial
mv -f $@.partial $@
endef

compile = $(call produce,$(1),$(2) -MD -MP -MF $@.d -MT $@ $< -o)

# Everything is compiled anew when this file changes, or one of the five variables recorded here.
SETTINGS := Makefile $(OBJ)/settings
$(OBJ)/settings: FORCE
	@mkdir -p $(@D)
	now='$(O) $(CROSS_COMPILE) $(LZMA_SDK) $(HOSTCC) $(HOSTCXX)'
	[ "$$now" = "$$(cat $@ 2>/dev/null)" ] || echo "$$now" >$@

$(TARGET)/%.o: %.cpp $(SETTINGS)
	$(call compile,CXX,$(CROSS_COMPILE)g++ $(TARGET_FLAGS) $(TARGET_CXX) $(OUR_CXX) -c)
$(TARGET)/%.o: %.S $(SETTINGS)
	$(call compile,AS,$(ASSEMBLE))
$(TARGET)/%.ld: %.lds $(SETTINGS)
	$(call compile,CPP,$(CROSS_COMPILE)gcc -E -P -undef -x c -nostdinc -I. -Werror)
$(TARGET)/sdk/%.o: $(LZMA_SDK)/%.c $(SETTINGS)
	$(call compile,CC,$(CROSS_COMPILE)gcc $(TARGET_FLAGS) $(SDK_FLAGS) -c)

$(HOST)/%.o: %.cpp $(SETTINGS)
	$(call compile,HOSTCXX,$(HOSTCXX) $(HOST_FLAGS) $(OUR_CXX) -c)
$(HOST)/sdk/%.o: $(LZMA_SDK)/%.c $(SETTINGS)
	$(call compile,HOSTCC,$(HOSTCC) $(HOST_FLAGS) $(SDK_FLAGS) -c)

$(SANITIZED)/%.o: %.cpp $(SETTINGS)
	$(call compile,HOSTCXX,$(HOSTCXX) $(HOST_FLAGS) $(SANITIZE) $(OUR_CXX) -c)
$(SANITIZED)/sdk/%.o: $(LZMA_SDK)/%.c $(SETTINGS)
	$(call compile,HOSTCC,$(HOSTCC) $(HOST_FLAGS) $(SANITIZE) $(SDK_FLAGS) -c)

$(addprefix $(LZMA_SDK)/,LzmaDec.c LzmaEnc.c LzFind.c):
	@if [ -e $@ ]; then exit 0; fi
	echo 'error: $@ is missing; install lzma-dev, or point LZMA_SDK at the LZMA SDK 9.22.' >&2
	exit 1

# A build that begins with clean has no use for the .d files, and a torn one must not stop it.
ifneq ($(firstword $(MAKECMDGOALS)),clean)
-include $(wildcard $(OBJ)/*/*/*.d $(OBJ)/*/*/*/*.d)
endif

# They may name the sources of an earlier LZMA_SDK, which need not exist any more.
%.c: ;

$(TARGET)/demo_kernel.elf: $(TARGET)/sim/demo_kernel.ld $(call objects,$(TARGET),$(DEMO))
	$(call produce,LD,$(LINK) -o)
$(TARGET)/demo_kernel.bin: $(TARGET)/demo_kernel.elf
	$(call produce,OBJCOPY,$(CROSS_COMPILE)objcopy -O binary $<)

TEST_LIBS := -llzma -lgtest_main -lgtest -pthread

$(HOST)/imagetool: $(call objects,$(HOST),$(IMAGETOOL))
	$(call produce,HOSTLD,$(HOSTCXX) $^ -o)
$(HOST)/runner: $(call objects,$(HOST),$(RUNNER))
	$(call produce,HOSTLD,$(HOSTCXX) $^ -lunicorn -o)
$(HOST)/board_tests: $(call objects,$(HOST),$(BOARD_TESTS))
	$(call produce,HOSTLD,$(HOSTCXX) $^ -lunicorn $(TEST_LIBS) -o)
$(SANITIZED)/host_tests: $(call objects,$(SANITIZED),$(HOST_TESTS))
	$(call produce,HOSTLD,$(HOSTCXX) $^ $(SANITIZE) $(TEST_LIBS) -o)

# ---- Running and checking ----------------------------------------------------------------------

boot: $(HOST)/runner image
	$(Q)$< boot $(O)/image.elf

bench: $(HOST)/runner image
	$(Q)$< bench $(O)/image.elf $(O)/loader.elf $(if $(STREAM),,$(PAYLOAD)/kernel.bin)

# The board's tests run this Makefile themselves, in a temporary folder.
test: $(SANITIZED)/host_tests $(HOST)/board_tests
	$(Q)$(SANITIZED)/host_tests
	CROSS_COMPILE='$(CROSS_COMPILE)' $(HOST)/board_tests

FOLDERS     := boot console unpack unpack/freestanding image sim tests tests/host tests/board
CXX_SOURCES := $(wildcard $(FOLDERS:=/*.cpp))
TIDY        := $(CXX_SOURCES:%=tidy/%)
.PHONY: $(TIDY)

lint: $(TIDY)
	$(Q)clang-format --dry-run --Werror $(CXX_SOURCES) $(wildcard $(FOLDERS:=/*.h))

TIDY_FLAGS :=
$(addprefix tidy/,$(STUB) $(DEMO)): TIDY_FLAGS := --target=mips-linux-gnu -ffreestanding

$(TIDY): tidy/%:
	$(Q)$(call say,TIDY,$*)
	clang-tidy --quiet $* -- -std=c++20 -fno-caret-diagnostics $(INCLUDES) $(TIDY_FLAGS)

# ---- Cleaning ----------------------------------------------------------------------------------

# O may hold the user's own files, anywhere. So ours go by name, and a folder only once it is empty.
COMPILED := $(call objects,$(TARGET),$(STUB) $(DEMO)) $(call objects,$(SANITIZED),$(HOST_TESTS)) \
    $(call objects,$(HOST),$(IMAGETOOL) $(RUNNER) $(BOARD_TESTS)) \
    $(TARGET)/boot/loader.ld $(TARGET)/sim/demo_kernel.ld
PRODUCED := $(COMPILED) $(TARGET)/demo_kernel.elf $(TARGET)/demo_kernel.bin \
    $(HOST)/imagetool $(HOST)/runner $(HOST)/board_tests $(SANITIZED)/host_tests
OBJ_FILES := $(PRODUCED) $(PRODUCED:=.partial) $(COMPILED:=.d) $(OBJ)/settings \
    $(addprefix $(PAYLOAD)/,kernel.bin kernel.lzma packing.sums stream.lzma stream.o loader.map \
    $(RESULTS))

clean:
	$(Q)rm -f $(RESULTS:%=$(O)/%) $(OBJ_FILES)
	printf '%s\n' $(sort $(dir $(OBJ_FILES))) | tac | xargs rmdir 2>/dev/null || true

# Beside clean, the goals are made one after the other, even under -j.
ifneq ($(filter clean,$(MAKECMDGOALS)),)
.NOTPARALLEL:
endif
