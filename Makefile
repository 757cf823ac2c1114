# A thin layer over the CMake presets. Each target first installs the Debian
# packages it needs (as root; otherwise it prints the apt-get line and stops).

BUILD_PACKAGES := cmake make g++ binutils libgtest-dev libgmock-dev nlohmann-json3-dev libcli11-dev libpng-dev pkg-config
# The print path: libcups, libpng and Ghostscript, and a CUPS server with its
# client programs for the tests. Installed without their recommended
# packages, which would bring printer drivers and filters of their own.
PRINT_PACKAGES := libcups2-dev libjpeg-dev libtiff-dev ghostscript cups-daemon cups-client
# The printer application: PAPPL, PAM for its administration, and ipptool
# with the IPP conformance test files for its tests (also without
# recommended packages: no driver, no daemon).
APP_PACKAGES := libpappl-dev libpam0g-dev cups-ipp-utils
# The benchmark: Google Benchmark and libtiff (its PackBits coder is the peer),
# and a documentation PDF of many pages for the print path's end-to-end row.
BENCH_PACKAGES := libbenchmark-dev libtiff-dev libtasn1-doc
# The Windows build: mingw-w64 (posix threads), wine to run its tests, and
# GoogleTest's sources to build it for Windows.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 googletest
WINE_PREFIX := build/windows/wine-prefix
# The fuzz programs: clang with libFuzzer and the sanitizer runtimes; the
# raster input target reads its rasters with libcups (installed, like the
# print path's packages, without its recommended packages).
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_PRINT_PACKAGES := libcups2-dev libjpeg-dev libtiff-dev
# make fuzz: seconds per target, targets run at once, the targets.
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 1
FUZZ_TARGETS ?= entry_points allocation_failures stream_decoder run_length raster_input image_input

.PHONY: all deps windows-deps fuzz-deps bench-deps build demo bench test test-release test-sanitize test-tsan test-windows fuzz clean

all: build

deps:
	@sh scripts/ensure-packages.sh $(BUILD_PACKAGES)
	@sh scripts/ensure-packages.sh --no-recommends $(PRINT_PACKAGES) $(APP_PACKAGES)

windows-deps:
	@sh scripts/ensure-packages.sh $(BUILD_PACKAGES) $(WINDOWS_PACKAGES)

fuzz-deps:
	@sh scripts/ensure-packages.sh $(BUILD_PACKAGES) $(FUZZ_PACKAGES)
	@sh scripts/ensure-packages.sh --no-recommends $(FUZZ_PRINT_PACKAGES)

bench-deps: deps
	@sh scripts/ensure-packages.sh $(BENCH_PACKAGES)

build: deps
	cmake --preset release
	cmake --build --preset release

# The main job: prints the built-in test page through the library, then
# checks the stream against the wire format. Builds only the library and the
# two tools it runs.
demo: deps
	cmake --preset release
	cmake --build --preset release --target inkband-print inkband-inspect
	./build/release/tools/inkband-print/inkband-print --entry K --output build/release/demo.prn
	./build/release/tools/inkband-inspect/inkband-inspect build/release/demo.prn

# The speed table: the module on whole pages against libtiff's PackBits and
# memcpy, and its kernels against their plain versions. Prints the table and
# writes it to build/bench/bench-table.md.
bench: bench-deps
	cmake --preset bench
	cmake --build --preset bench
	./build/bench/bench/inkband-bench --output=build/bench/bench-table.md
	./build/bench/bench/printpath/bench_print_path

test-release: deps
	cmake --preset release
	cmake --build --preset release
	ctest --preset release

test-sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

# Contexts on many threads under ThreadSanitizer: only the thread test.
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan

# inkband.dll and the suite as Windows programs, run under wine in a prefix
# of the build tree (made on first use). The wineserver is shut down at the
# end, also when a test fails.
test-windows: windows-deps
	cmake --preset windows
	cmake --build --preset windows
	ctest --preset windows; status=$$?; sh scripts/wine-stop.sh $(WINE_PREFIX); exit $$status

# The Linux suites first, then the Windows suite.
test: test-release test-sanitize test-tsan test-windows

# Each fuzz target for FUZZ_SECONDS seconds, FUZZ_PARALLEL at once; prints
# executions and coverage per target. Working corpora grow in
# build/fuzz/corpus, findings land in build/fuzz/findings.
fuzz: fuzz-deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	sh scripts/run-fuzzers.sh build/fuzz $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZ_TARGETS)

clean:
	rm -rf build
