# A thin layer over the CMake presets. Each target first installs the Debian
# packages it needs (as root; otherwise it prints the apt-get line and stops).

BUILD_PACKAGES := cmake make g++ binutils libgtest-dev libgmock-dev

.PHONY: all deps build demo test test-release test-sanitize clean

all: build

deps:
	@sh scripts/ensure-packages.sh $(BUILD_PACKAGES)

build: deps
	cmake --preset release
	cmake --build --preset release

# The main job: prints the built-in test page through the library, then
# checks the stream against the wire format.
demo: build
	./build/release/tools/print/inkband-print --entry K --output build/release/demo.prn
	./build/release/tools/inspect/inkband-inspect build/release/demo.prn

test-release: deps
	cmake --preset release
	cmake --build --preset release
	ctest --preset release

test-sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

test: test-release test-sanitize

clean:
	rm -rf build
