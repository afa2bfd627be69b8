# A thin layer over CMake: `make play` and `make test` do everything.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all build configure play test deps clean

all: build

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

# The program takes over this terminal; its exit status is its own business.
play: build
	@./$(BUILD)/quorvantelis || true

deps:
	@./tools/install-test-deps

test: deps
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j4

clean:
	rm -rf $(BUILD)
