# A thin layer over CMake: `make play` and `make test` do everything.
BUILD ?= build
CMAKE_FLAGS ?=
# make install: PREFIX as given to `cmake --install --prefix` (the build's
# CMAKE_INSTALL_PREFIX, /usr/local, when not given); DESTDIR for staging.
PREFIX ?=
DESTDIR ?=

.PHONY: all build configure play test deps clean sanitize fuzz install uninstall package bench pictures format format-check dos dos-deps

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

# Every test, then all of them again under AddressSanitizer and UBSan, then
# the key reader's fuzzer for a short while.
test: deps
	@./tools/install-dos-deps
	$(MAKE) format-check
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j4
	$(MAKE) sanitize
	$(MAKE) fuzz

SAN_BUILD ?= build-sanitize
sanitize:
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANTELIS_SANITIZE=ON
	cmake --build $(SAN_BUILD)
	ctest --test-dir $(SAN_BUILD) --output-on-failure -j4

# FUZZ_SECONDS=600 make fuzz runs it for longer; what it finds stays in $(FUZZ_BUILD)/corpus.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUORVANTELIS_FUZZ=ON -DQUORVANTELIS_TESTS=OFF
	cmake --build $(FUZZ_BUILD) --target key_reader_fuzz
	mkdir -p $(FUZZ_BUILD)/corpus
	./$(FUZZ_BUILD)/tests/fuzz/key_reader_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	  $(FUZZ_BUILD)/corpus tests/fuzz/corpus

# The cost of every screen and block, beside an ncurses program that draws
# the same: one table, also written to $(BUILD)/bench.json. Takes about half a
# minute; not part of `make test` (which runs only its quick checks).
bench: build
	@test -x ./$(BUILD)/bench/bench_table || { echo "bench: not built (it needs libbenchmark-dev and libncurses-dev)" >&2; exit 1; }
	./$(BUILD)/bench/bench_table --json $(BUILD)/bench.json

# The program into PREFIX/games, its manual page into PREFIX/share/man/man6.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) $(if $(PREFIX),--prefix "$(PREFIX)")

# Takes away the files the last `make install` from $(BUILD) put in place, as
# CMake listed them (give the same DESTDIR); the directories stay.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "uninstall: nothing installed from $(BUILD)" >&2; exit 1; }
	@while IFS= read -r file || [ -n "$$file" ]; do \
	  path="$(DESTDIR)$$file"; \
	  if [ -e "$$path" ] || [ -L "$$path" ]; then echo "removing $$path"; rm -f "$$path"; fi; \
	done < $(BUILD)/install_manifest.txt

# The Debian package, made in $(BUILD): apt-get install ./$(BUILD)/quorvantelis_*.deb
package: build
	cmake --build $(BUILD) --target package

# The pictures of the screens in docs/, drawn anew from what the program shows.
pictures: configure
	cmake --build $(BUILD) --target screen_picture
	mkdir -p docs
	./$(BUILD)/tools/screen_picture title docs/title.svg
	./$(BUILD)/tools/screen_picture run docs/run.svg

# Every C++ file follows .clang-format; `make format` mends what does not.
SOURCES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null)
format:
	clang-format -i $(SOURCES)
format-check:
	clang-format --dry-run -Werror $(SOURCES)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)

# The DOS program: $(DOS_BUILD)/QUORV.COM, from the same sources with Debian's
# g++ in its 16-bit mode. The tests run it in dosbox (tests/dos, in `make test`).
DOS_BUILD ?= build-dos
dos: dos-deps
	cmake -S . -B $(DOS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/console/dos/toolchain.cmake
	cmake --build $(DOS_BUILD)
	@ls -l $(DOS_BUILD)/QUORV.COM

dos-deps:
	@./tools/install-dos-deps
