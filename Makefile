# The Vintrel kernel loader. `make help` lists the targets and the variables.

O             ?= build
CROSS_COMPILE ?= mips-linux-gnu-
LZMA_SDK      ?= /usr/include/lzma
HOSTCC        ?= gcc
HOSTCXX       ?= g++

# O becomes part of Make's rules and of commands, so it cannot hold what either takes for syntax.
override O := $(patsubst ~/%,$(HOME)/%,$(O))
SYNTAX := : ; = % \# $$ \ ' " ` ( ) [ ] < > | & * ?
ifneq ($(words $(O))$(strip $(foreach c,$(SYNTAX),$(findstring $(c),$(O)))),1)
$(error O must name one folder, without spaces or any of $(SYNTAX))
endif

MAKEFLAGS += --no-builtin-rules
.DELETE_ON_ERROR:
.PHONY: image boot bench test lint clean help FORCE

RESULTS   := $(O)/loader.elf $(O)/loader.bin $(O)/image.elf
OBJ       := $(O)/obj
TARGET    := $(OBJ)/target
HOST      := $(OBJ)/host
SANITIZED := $(OBJ)/sanitized
PAYLOAD   := $(OBJ)/payload

image: $(RESULTS)

help:
	@echo 'make image KERNEL=file   pack a raw kernel and build $(O)/image.elf'
	@echo 'make image STREAM=file   the same from a kernel that is already packed'
	@echo 'make image               the same with the demo kernel'
	@echo 'make boot [KERNEL=file]  build the image and boot it on the simulated board'
	@echo 'make bench KERNEL=file   count what that boot costs'
	@echo 'make test                run every test'
	@echo 'make lint                run clang-format and clang-tidy'
	@echo 'make clean               remove what was built'
	@echo
	@echo 'O=folder                 where to build ($(O))'
	@echo 'CROSS_COMPILE=prefix     the target toolchain ($(CROSS_COMPILE))'
	@echo 'LZMA_SDK=folder          the C sources of the LZMA SDK 9.22 ($(LZMA_SDK))'
	@echo 'HOSTCC=, HOSTCXX=        the host compilers ($(HOSTCC), $(HOSTCXX))'
	@echo 'V=1                      show whole commands'

clean:
	$(Q)rm -rf $(OBJ) $(RESULTS)

# $(call step,NAME) opens a recipe: it makes the target's folder and prints one short line.
ifeq ($(V),1)
Q    :=
step  = @mkdir -p $(@D)
else
Q    := @
step  = @mkdir -p $(@D) && printf '  %-7s %s\n' $(1) $@
endif

# ---- The input ---------------------------------------------------------------------------------

# A file's name is data. $(value) keeps Make from expanding it, and recipes take it from the
# environment, as "$$INPUT", so that no shell parses it. A variable that is given but empty is
# refused like any missing file: a slip in a script must not yield an image of the demo kernel.
ifeq ($(origin KERNEL) $(origin STREAM),undefined undefined)
KERNEL := $(TARGET)/demo_kernel.bin
$(PAYLOAD)/kernel.bin: $(KERNEL)
endif
override KERNEL := $(value KERNEL)
override STREAM := $(value STREAM)
override INPUT  := $(KERNEL)$(STREAM)
export INPUT

ifneq ($(and $(KERNEL),$(STREAM)),)
$(error KERNEL='$(KERNEL)' and STREAM='$(STREAM)' are both given, but an image holds only one)
endif

# The input's date says nothing, since last time another file may have been named. So the two
# take- steps run every time, and touch their copy only when its bytes change.
$(PAYLOAD)/kernel.bin: $(HOST)/imagetool FORCE
	@mkdir -p $(@D)
	$(Q)$< take-kernel "$$INPUT" $@ "$$INPUT"

$(PAYLOAD)/kernel.lzma: $(HOST)/imagetool $(PAYLOAD)/kernel.bin
	$(call step,PACK)
	$(Q)$< pack $(PAYLOAD)/kernel.bin $@ "$$INPUT"

$(PAYLOAD)/stream.lzma: $(HOST)/imagetool $(if $(STREAM),,$(PAYLOAD)/kernel.lzma) FORCE
	@mkdir -p $(@D)
	$(Q)$< take-stream $(if $(STREAM),"$$INPUT",$(PAYLOAD)/kernel.lzma) $@ "$$INPUT"

# ---- Compiling ---------------------------------------------------------------------------------

INCLUDES := -I. -isystem $(LZMA_SDK)
OUR_CXX  := -std=c++20 -Wall -Wextra -Wconversion -Wshadow -Werror
AS_FLAGS := -Werror -Wa,--fatal-warnings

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

# Ends a command that takes its output's name last. Even a killed build then leaves no torn file
# that passes for up to date.
TO_TARGET = $@.partial && mv -f $@.partial $@

# $(call compile,NAME,command)
define compile
$(call step,$(1))
$(Q)$(2) -MD -MP -MF $@.d -MT $@ $< -o $(TO_TARGET)
endef

# Everything is built anew when this file or one of its settings changes.
SETTINGS := Makefile $(OBJ)/settings
$(OBJ)/settings: FORCE
	@mkdir -p $(@D)
	@now='$(O) $(CROSS_COMPILE) $(LZMA_SDK) $(HOSTCC) $(HOSTCXX)'; \
	    [ "$$now" = "$$(cat $@ 2>/dev/null)" ] || echo "$$now" >$@

$(TARGET)/%.o: %.cpp $(SETTINGS)
	$(call compile,CXX,$(CROSS_COMPILE)g++ $(TARGET_FLAGS) $(TARGET_CXX) $(OUR_CXX) -c)
$(TARGET)/%.o: %.S $(SETTINGS)
	$(call compile,AS,$(CROSS_COMPILE)gcc $(TARGET_FLAGS) $(AS_FLAGS) -c)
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
	@echo 'error: $@ is missing; install lzma-dev, or point LZMA_SDK at the LZMA SDK 9.22.' >&2
	@false

-include $(wildcard $(OBJ)/*/*/*.d $(OBJ)/*/*/*/*.d)

# $(call objects,folder,sources)
objects = $(addprefix $(1)/,$(addsuffix .o,$(basename $(2))))

CONSOLE := console/number.cpp console/output.cpp console/print.cpp
DECODER := unpack/decoder.cpp sdk/LzmaDec.c

# ---- The image ---------------------------------------------------------------------------------

LOADER := boot/startup.S boot/globals.cpp boot/stream.S $(CONSOLE) console/port.cpp \
    unpack/kernel_boot.cpp unpack/payload.cpp unpack/cache.cpp unpack/freestanding/string.cpp \
    $(DECODER)
DEMO   := sim/demo_start.S sim/demo_kernel.cpp $(CONSOLE) console/port.cpp

LINK = $(CROSS_COMPILE)ld -EB --fatal-warnings --gc-sections -T $< $(filter %.o,$^)

$(TARGET)/boot/stream.o: $(PAYLOAD)/stream.lzma
$(TARGET)/boot/stream.o: AS_FLAGS += -DSTREAM_FILE='"$(PAYLOAD)/stream.lzma"'

# The three results are made out of sight and moved into place only when all are good, the image
# last. They are precious so that Make does not delete them when it is interrupted.
.PRECIOUS: $(RESULTS)
$(RESULTS) &: $(TARGET)/boot/loader.ld $(call objects,$(TARGET),$(LOADER)) $(HOST)/imagetool
	$(if $(Q),@printf '  %-7s %s\n' IMAGE $(O)/image.elf)
	$(Q)$(LINK) -Map $(TARGET)/loader.map -o $(TARGET)/loader.elf
	$(Q)$(CROSS_COMPILE)objcopy -O binary $(TARGET)/loader.elf $(TARGET)/loader.bin
	$(Q)$(HOST)/imagetool wrap $(TARGET)/loader.bin $(TARGET)/image.elf "$$INPUT"
	$(Q)mv -f $(addprefix $(TARGET)/,$(notdir $(RESULTS))) $(O)

$(TARGET)/demo_kernel.bin: $(TARGET)/sim/demo_kernel.ld $(call objects,$(TARGET),$(DEMO))
	$(call step,LD)
	$(Q)$(LINK) -o $(@:.bin=.elf)
	$(Q)$(CROSS_COMPILE)objcopy -O binary $(@:.bin=.elf) $(TO_TARGET)

# ---- Programs for the host ---------------------------------------------------------------------

IMAGETOOL   := $(wildcard image/*.cpp) $(DECODER) sdk/LzmaEnc.c sdk/LzFind.c
BOARD       := sim/board.cpp sim/elf_file.cpp sim/monitor.cpp
HOST_TESTS  := $(wildcard tests/host/*.cpp) tests/streams.cpp $(CONSOLE) $(DECODER)
BOARD_TESTS := $(wildcard tests/board/*.cpp) tests/streams.cpp $(BOARD)
TEST_LIBS   := -llzma -lgtest_main -lgtest -pthread

$(HOST)/imagetool:       $(call objects,$(HOST),$(IMAGETOOL))
$(HOST)/runner:          $(call objects,$(HOST),sim/runner.cpp $(BOARD))
$(HOST)/board_tests:     $(call objects,$(HOST),$(BOARD_TESTS))
$(SANITIZED)/host_tests: $(call objects,$(SANITIZED),$(HOST_TESTS))

$(HOST)/imagetool:       LIBS :=
$(HOST)/runner:          LIBS := -lunicorn
$(HOST)/board_tests:     LIBS := -lunicorn $(TEST_LIBS)
$(SANITIZED)/host_tests: LIBS := $(SANITIZE) $(TEST_LIBS)

$(HOST)/imagetool $(HOST)/runner $(HOST)/board_tests $(SANITIZED)/host_tests:
	$(call step,HOSTLD)
	$(Q)$(HOSTCXX) $^ $(LIBS) -o $(TO_TARGET)

boot: $(HOST)/runner image
	$(Q)$< boot $(O)/image.elf

bench: $(HOST)/runner image
	$(Q)$< bench $(O)/image.elf $(O)/loader.elf $(if $(STREAM),,$(PAYLOAD)/kernel.bin)

# The board's tests run this Makefile themselves, in a temporary folder.
test: $(SANITIZED)/host_tests $(HOST)/board_tests
	$(Q)$(SANITIZED)/host_tests
	$(Q)CROSS_COMPILE='$(CROSS_COMPILE)' $(HOST)/board_tests

# ---- Lint --------------------------------------------------------------------------------------

FOLDERS     := boot console unpack unpack/freestanding image sim tests tests/host tests/board
CXX_SOURCES := $(wildcard $(FOLDERS:=/*.cpp))
TIDY        := $(CXX_SOURCES:%=tidy/%)
.PHONY: $(TIDY)

lint: $(TIDY)
	$(Q)clang-format --dry-run --Werror $(CXX_SOURCES) $(wildcard $(FOLDERS:=/*.h))

TIDY_FLAGS :=
$(addprefix tidy/,$(LOADER) $(DEMO)): TIDY_FLAGS := --target=mips-linux-gnu -ffreestanding

$(TIDY): tidy/%:
	$(if $(Q),@printf '  %-7s %s\n' TIDY $*)
	$(Q)clang-tidy --quiet $* -- -std=c++20 -fno-caret-diagnostics $(INCLUDES) $(TIDY_FLAGS)
