# A thin layer over CMake: `make play` and `make test` do everything.
BUILD ?= build
CMAKE_FLAGS ?=
# make install: PREFIX as given to `cmake --install --prefix` (the build's
# CMAKE_INSTALL_PREFIX, /usr/local, when not given); DESTDIR for staging.
PREFIX ?=
DESTDIR ?=

.PHONY: all build configure play test deps clean sanitize fuzz install uninstall package bench pictures format format-check \
  windows windows-test windows-zip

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
	$(MAKE) format-check
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j4
	$(MAKE) sanitize
	$(MAKE) fuzz
	$(MAKE) windows-test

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

# ---------------------------------------------------------------- Windows
# The Windows console build, cross-compiled with mingw-w64 and linked
# statically: $(WIN_BUILD)/quorvantelis.exe. Its tests run it under wine in a
# tmux pane; where the toolchain cannot be installed they are skipped.
WIN_BUILD ?= build-windows
WIN_CXX = x86_64-w64-mingw32-g++-posix
windows:
	@./tools/install-windows-deps
	cmake -S . -B $(WIN_BUILD) $(if $(shell command -v ninja),-G Ninja) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DQUORVANTELIS_PLATFORM=windows -DQUORVANTELIS_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WIN_BUILD)

windows-test:
	@./tools/install-windows-deps
	@if command -v $(WIN_CXX) >/dev/null; then \
	  $(MAKE) windows && ctest --test-dir $(WIN_BUILD)/tests/windows --output-on-failure -j4; \
	else echo "windows-test: skipped: no $(WIN_CXX) (install g++-mingw-w64-x86-64-posix)"; fi

# The exe and a short text on running it, in $(WIN_BUILD)/quorvantelis-windows.zip.
windows-zip: windows
	rm -rf $(WIN_BUILD)/zip $(WIN_BUILD)/quorvantelis-windows.zip
	mkdir -p $(WIN_BUILD)/zip/quorvantelis
	cp $(WIN_BUILD)/quorvantelis.exe $(WIN_BUILD)/zip/quorvantelis/
	sed 's/$$/\r/' docs/windows.txt > $(WIN_BUILD)/zip/quorvantelis/README.txt
	cd $(WIN_BUILD)/zip && zip -q -X -r ../quorvantelis-windows.zip quorvantelis
	@echo "made $(WIN_BUILD)/quorvantelis-windows.zip"
