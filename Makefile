# A thin layer over CMake: `make play` and `make test` do everything.
BUILD ?= build
CMAKE_FLAGS ?=
# make install: PREFIX as given to `cmake --install --prefix` (the build's
# CMAKE_INSTALL_PREFIX, /usr/local, when not given); DESTDIR for staging.
PREFIX ?=
DESTDIR ?=

# Every target here is a name for something to do, never a file: a stray file
# of the same name in the checkout must not make it look done.
.PHONY: all configure build build-all play deps test test-configure test-host sanitize fuzz bench \
  install uninstall package pictures format format-check clean \
  portability portability-libcxx portability-fallbacks portability-bare \
  web web-test web-picture bench-web windows windows-test windows-zip startup-deps dos dos-deps

all: build

# Ninja where it is installed, plain make where it is not. A build directory
# keeps the generator it was first made with: cmake is given one only then.
NINJA ?= ninja
GENERATOR ?= $(if $(shell command -v $(NINJA) 2>/dev/null),Ninja,Unix Makefiles)
configure_in = cmake -S . -B $(1) $(if $(wildcard $(1)/CMakeCache.txt),,-G "$(GENERATOR)")

$(BUILD)/CMakeCache.txt:
	$(call configure_in,$(BUILD)) $(CMAKE_FLAGS)

configure: $(BUILD)/CMakeCache.txt

# The program alone: all that `make`, `make play` and `make install` need.
build: configure
	cmake --build $(BUILD) --parallel --target quorvantelis

# Everything: the tests and benchmarks too, where their libraries are.
build-all: configure
	cmake --build $(BUILD) --parallel

# The program takes over this terminal; its exit status is its own business.
play: build
	@./$(BUILD)/quorvantelis || true

# What the tests need: the libraries, GNU screen for the start-up tests, the
# DOS toolchain and dosbox, QEMU and a kernel for the Linux console (the other
# builds install their own as they go).
deps:
	@./tools/install-test-deps
	@./tools/install-startup-deps
	@./tools/install-dos-deps
	@./tools/install-linux-console-deps

# Every test, then all of them again under AddressSanitizer and UBSan, then
# the key reader's fuzzer for a short while, then the other builds. Each
# stage runs to its end whatever the others did; at the end one table says
# what ran in each, and a suite that could have run here and did not fails
# the run by name (tools/test-stage holds that list of suites).
TEST_STAGES = $(BUILD)/test-stages
TEST_STAGE = ./tools/test-stage $(TEST_STAGES)
test: deps
	@$(TEST_STAGE) start
	@$(TEST_STAGE) run format $(MAKE) format-check
	@$(TEST_STAGE) run host $(MAKE) test-host
	@$(TEST_STAGE) run sanitize $(MAKE) sanitize
	@$(TEST_STAGE) run fuzz $(MAKE) fuzz
	@$(TEST_STAGE) run libcxx $(MAKE) portability-libcxx
	@$(TEST_STAGE) run fallbacks $(MAKE) portability-fallbacks
	@$(TEST_STAGE) run bare $(MAKE) portability-bare
	@$(TEST_STAGE) run web $(MAKE) web-test
	@$(TEST_STAGE) run windows $(MAKE) windows-test
	@$(TEST_STAGE) table

# The build `make test` runs its tests in, configured again every time (after
# the installs): what an earlier configure did not find, or was told to hide,
# is looked for again. The generator stays the one the directory was made with.
test-configure:
	$(call configure_in,$(BUILD)) -U 'CMAKE_DISABLE_FIND_PACKAGE_*' $(CMAKE_FLAGS)

test-host: test-configure
	cmake --build $(BUILD) --parallel
	ctest --test-dir $(BUILD) --output-on-failure -j4

SAN_BUILD ?= build-sanitize
sanitize:
	$(call configure_in,$(SAN_BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANTELIS_SANITIZE=ON \
	  -DQUORVANTELIS_MAKE_TESTS=OFF
	cmake --build $(SAN_BUILD) --parallel
	ctest --test-dir $(SAN_BUILD) --output-on-failure -j4

# FUZZ_SECONDS=600 make fuzz runs it for longer; what it finds stays in $(FUZZ_BUILD)/corpus.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
fuzz:
	$(call configure_in,$(FUZZ_BUILD)) -DCMAKE_CXX_COMPILER=clang++ -DQUORVANTELIS_FUZZ=ON -DQUORVANTELIS_TESTS=OFF
	cmake --build $(FUZZ_BUILD) --parallel --target key_reader_fuzz
	mkdir -p $(FUZZ_BUILD)/corpus
	./$(FUZZ_BUILD)/tests/vt/fuzz/key_reader_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	  $(FUZZ_BUILD)/corpus tests/vt/fuzz/corpus

# The cost of every screen and block, beside an ncurses program that draws
# the same: one table, also written to $(BUILD)/bench.json. Takes about half a
# minute; not part of `make test` (which runs only its quick checks).
bench: build-all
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

# Every C++ file follows .clang-format (as Debian's clang-format 14 reads it:
# other versions differ in small ways); `make format` mends what does not.
SOURCES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null)
format:
	@clang-format -i $(SOURCES)
format-check:
	@clang-format --dry-run -Werror $(SOURCES) && echo "format: all $(words $(SOURCES)) C++ files follow .clang-format"

# The builds of other systems, made here: clang with LLVM's libc++ (the C++
# library of macOS and FreeBSD; GoogleTest is built from its sources with it)
# running every test; every fallback of the POSIX console taken (select() on
# the terminal, nanosleep() toward the deadline, as on macOS) running every
# test, the real program in a pty among them; and a bare machine's build (no
# test library, no Ninja). The build directories stay, so a second run is quick.
LIBCXX_BUILD ?= build-libcxx
FALLBACK_BUILD ?= build-fallback
BARE_BUILD ?= build-bare
GTEST_SOURCE ?= /usr/src/googletest
LIBCXX_PROBE = printf '\043include <string>\nint main() { return int(std::string("x").size()) - 1; }\n' | \
  clang++ -std=c++20 -stdlib=libc++ -x c++ - -o /dev/null 2>/dev/null
# tools/test-stage asks the same of the suites it expects.
export LIBCXX_PROBE GTEST_SOURCE
portability: portability-libcxx portability-fallbacks portability-bare
portability-libcxx:
	@./tools/install-portability-deps
	@if $(LIBCXX_PROBE) && [ -f $(GTEST_SOURCE)/CMakeLists.txt ]; then \
	  set -e; \
	  $(call configure_in,$(LIBCXX_BUILD)) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++ \
	    -DQUORVANTELIS_GTEST_SOURCE_DIR=$(GTEST_SOURCE) -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
	    -DQUORVANTELIS_DOS_TESTS=OFF -DQUORVANTELIS_LINUX_CONSOLE_TESTS=OFF -DQUORVANTELIS_MAKE_TESTS=OFF >/dev/null; \
	  cmake --build $(LIBCXX_BUILD) --parallel; \
	  nm -C $(LIBCXX_BUILD)/tests/unit_tests | grep -q 'std::__1::' || \
	    { echo "portability: $(LIBCXX_BUILD) was not built with libc++" >&2; exit 1; }; \
	  ctest --test-dir $(LIBCXX_BUILD) --output-on-failure -j8; \
	else \
	  echo "portability: no libc++ build (it needs clang++, libc++-dev, libc++abi-dev and GoogleTest's sources in $(GTEST_SOURCE))"; \
	fi
portability-fallbacks:
	$(call configure_in,$(FALLBACK_BUILD)) -DQUORVANTELIS_FORCE_FALLBACKS=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
	  -DQUORVANTELIS_DOS_TESTS=OFF -DQUORVANTELIS_LINUX_CONSOLE_TESTS=OFF -DQUORVANTELIS_MAKE_TESTS=OFF >/dev/null
	cmake --build $(FALLBACK_BUILD) --parallel
	ctest --test-dir $(FALLBACK_BUILD) --output-on-failure -j8
portability-bare:
	sh tests/posix/portability/check-bare-build.sh "$(CURDIR)" "$(CURDIR)/$(BARE_BUILD)"

# The game in one browser page: $(WEB_BUILD)/quorvantelis.html, built with
# emscripten (tools/install-web-deps fetches it, and what the tests need).
# web-test drives it in headless chromium, and its main cases in Firefox ESR
# and WebKitGTK too (skipped where the toolchain cannot be installed; an
# engine missing is skipped with a line); WebKitGTK's display is an Xvfb on
# the first free number of QUORVANTELIS_X_DISPLAYS (90-99 unless set).
# web-picture takes docs/web.png and docs/web-phone.png; bench-web measures
# the page in each engine.
WEB_BUILD ?= build-web
WEB_NPM = $(WEB_BUILD)/npm
# emcc runs its tools with node, which finds Debian's own modules (acorn) only here.
WEB_ENV = NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}
WEB_NODE = NODE_PATH=$(abspath $(WEB_NPM))/node_modules QUORVANTELIS_PAGE=$(abspath $(WEB_BUILD))/quorvantelis.html node
web:
	@./tools/install-web-deps
	$(WEB_ENV) emcmake $(call configure_in,$(WEB_BUILD)) -DCMAKE_BUILD_TYPE=MinSizeRel \
	  -DQUORVANTELIS_PLATFORM=web -DQUORVANTELIS_TESTS=OFF -DQUORVANTELIS_STATIC_CXX_RUNTIME=OFF
	$(WEB_ENV) cmake --build $(WEB_BUILD)
web-test:
	@if ./tools/install-web-deps $(WEB_NPM); then \
	  $(MAKE) web && $(WEB_NODE) --test tests/web/; \
	else echo "web tests skipped: the toolchain above cannot be installed here"; fi
web-picture: web
	@./tools/install-web-deps $(WEB_NPM)
	QUORVANTELIS_PICTURE=$(abspath docs/web.png) QUORVANTELIS_PHONE_PICTURE=$(abspath docs/web-phone.png) \
	  $(WEB_NODE) --test --test-name-pattern=pictured tests/web/
bench-web: web
	@./tools/install-web-deps $(WEB_NPM)
	$(WEB_NODE) tests/web/bench.js

# ---------------------------------------------------------------- Windows
# The Windows console build, cross-compiled with mingw-w64 and linked
# statically: $(WIN_BUILD)/quorvantelis.exe. Its tests run it under wine in a
# tmux pane; where the toolchain cannot be installed they are skipped.
WIN_BUILD ?= build-windows
WIN_CXX = x86_64-w64-mingw32-g++-posix
windows:
	@./tools/install-windows-deps
	$(call configure_in,$(WIN_BUILD)) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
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

# The terminal's start-up and looks: GNU screen (no bce) and tic for the
# start-up tests, which ctest runs with the rest.
startup-deps:
	@./tools/install-startup-deps

# The DOS program: $(DOS_BUILD)/QUORV.COM, from the same sources with Debian's
# g++ in its 16-bit mode. The tests run it in dosbox (tests/dos, in `make test`).
DOS_BUILD ?= build-dos
dos: dos-deps
	$(call configure_in,$(DOS_BUILD)) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/console/dos/toolchain.cmake
	cmake --build $(DOS_BUILD)
	@ls -l $(DOS_BUILD)/QUORV.COM

dos-deps:
	@./tools/install-dos-deps

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(LIBCXX_BUILD) $(FALLBACK_BUILD) $(BARE_BUILD) $(WEB_BUILD) $(WIN_BUILD) $(DOS_BUILD)
