# Calderix — build, run and test.
#   make run    install what is missing, build (Release), start the program
#   make test   install what is missing, build, run every test
#   make bench  build and run the benchmarks
#   make fuzz   build the fuzz targets (clang) and run each for FUZZ_SECONDS (default 60)
#   make package  build calderix_<version>_amd64.deb (in build/)
#   make install PREFIX=/opt/calderix   install into a prefix
#   make windows       cross-build the Windows program folder (no desktop program) into build-win/
#   make test-windows  build it and run its tests under Wine
BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=Release

BUILD_WIN ?= build-win
WIN_CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
	-DCALDERIX_SANITIZE_CORE_TESTS=OFF

.PHONY: all deps configure build run test bench fuzz package install clean windows-deps windows test-windows

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target programs
	@bash scripts/run.sh $(BUILD)/bin/calderix $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target benches
	@bash scripts/bench.sh $(BUILD)

fuzz: deps
	FUZZ_BUILD=$(BUILD)/fuzz bash scripts/fuzz.sh run $(FUZZ_SECONDS)

package: build
	cd $(BUILD) && cpack -G DEB

PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

windows-deps:
	@bash scripts/install-deps.sh windows

$(BUILD_WIN)/build.ninja: | windows-deps
	cmake -S . -B $(BUILD_WIN) $(WIN_CMAKE_FLAGS)

windows: windows-deps $(BUILD_WIN)/build.ninja
	cmake --build $(BUILD_WIN) -j $(JOBS)

# The Windows tests compare with the Linux programs, so both trees are built.
test-windows: windows configure
	cmake --build $(BUILD) -j $(JOBS) --target runtime_libs
	@BUILD=$(BUILD) BUILD_WIN=$(BUILD_WIN) JOBS=$(JOBS) bash scripts/test-windows.sh

clean:
	rm -rf $(BUILD) $(BUILD_WIN)
