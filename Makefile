# A thin layer over the CMake presets. Each target first installs the Debian
# packages it needs (as root; otherwise it prints the apt-get line and stops).

BUILD_PACKAGES := cmake make g++ binutils libgtest-dev libgmock-dev nlohmann-json3-dev libcli11-dev
# The Windows build: mingw-w64 (posix threads), wine to run its tests, and
# GoogleTest's sources to build it for Windows.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 googletest
WINE_PREFIX := build/windows/wine-prefix
# The benchmark: Google Benchmark and libtiff (its PackBits coder is the peer).
BENCH_PACKAGES := libbenchmark-dev libtiff-dev

.PHONY: all deps windows-deps bench-deps build demo bench test test-release test-sanitize test-windows clean

all: build

deps:
	@sh scripts/ensure-packages.sh $(BUILD_PACKAGES)

windows-deps:
	@sh scripts/ensure-packages.sh $(BUILD_PACKAGES) $(WINDOWS_PACKAGES)

bench-deps:
	@sh scripts/ensure-packages.sh $(BUILD_PACKAGES) $(BENCH_PACKAGES)

build: deps
	cmake --preset release
	cmake --build --preset release

# The main job: prints the built-in test page through the library, then
# checks the stream against the wire format.
demo: build
	./build/release/tools/print/inkband-print --entry K --output build/release/demo.prn
	./build/release/tools/inspect/inkband-inspect build/release/demo.prn

# The speed table: the module on whole pages against libtiff's PackBits and
# memcpy, and its kernels against their plain versions. Prints the table and
# writes it to build/bench/bench-table.md.
bench: bench-deps
	cmake --preset bench
	cmake --build --preset bench
	./build/bench/bench/inkband-bench --output=build/bench/bench-table.md

test-release: deps
	cmake --preset release
	cmake --build --preset release
	ctest --preset release

test-sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

# inkband.dll and the suite as Windows programs, run under wine in a prefix
# of the build tree (made on first use). The wineserver is shut down at the
# end, also when a test fails.
test-windows: windows-deps
	cmake --preset windows
	cmake --build --preset windows
	ctest --preset windows; status=$$?; sh scripts/wine-stop.sh $(WINE_PREFIX); exit $$status

# The Linux suites first, then the Windows suite.
test: test-release test-sanitize test-windows

clean:
	rm -rf build
