# The two commands of a fresh Debian 12 machine: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
# address (ASan + UBSan) or thread (TSan): kept in the build directory once configured.
SANITIZE ?=
JOBS ?= $(shell nproc)
STANDALONE := $(BUILD_DIR)/Gravlok_artefacts/$(BUILD_TYPE)/Standalone/GRAVLOK
# Under TSan libjack's clients may hang in their close (see docs/DEVELOPING.md): a test that timed
# out runs again there, and only there.
RETRY := $(if $(SANITIZE),--repeat after-timeout:2)
# A sanitizer's X server shares no memory with its clients: TSan cannot see a shared image take the
# pages of a finished thread's stack, and takes the image's pixels for that thread's.
XNOSHM := $(if $(SANITIZE),-extension MIT-SHM)

.PHONY: deps configure build run test bench clean

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(if $(SANITIZE),-DGRAVLOK_SANITIZE=$(SANITIZE))

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: configure
	@cmake --build $(BUILD_DIR) --target Gravlok_Standalone -j $(JOBS)
	$(STANDALONE)

test: configure
	@cmake --build $(BUILD_DIR) --target GravlokTests GravlokHostTests Gravlok_Standalone gravlok_snapshot -j $(JOBS)
	xvfb-run -a -s "-screen 0 1280x1024x24 -noreset $(XNOSHM)" ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) $(RETRY)

bench: configure
	@cmake --build $(BUILD_DIR) --target gravlok_bench -j $(JOBS)
	$(BUILD_DIR)/gravlok_bench

clean:
	rm -rf $(BUILD_DIR)
