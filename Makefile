# The two commands of the README: `make run` and `make test`.
#   make run          installs what building and running need, builds the program, starts it
#   make test         installs the test tools too, builds everything, runs every test
#   make portable     a portable folder in build/portable/ (the history beside the executable)
#   make install      installs into $(DESTDIR)$(PREFIX) (sudo only where that is not writable)
#   make uninstall    removes from $(DESTDIR)$(PREFIX) what `make install` puts there
#   make deb          a Debian package, build/norvessa_<version>_amd64.deb
BUILD_DIR ?= build
SANITIZE_DIR ?= build-asan
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
# `make build TESTS=OFF BENCH=OFF` builds the program only, in a build folder of its own.
TESTS ?= ON
BENCH ?= ON
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo
CLANG_FORMAT ?= clang-format-14

# Every C++ source of the tree: what git knows plus new files not yet added
# (without git, every folder but the build folders).
CXX_SOURCES = $(wildcard $(shell git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' 2>/dev/null || \
  find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print))

.PHONY: deps deps-run deps-deb configure configure-run build program run test sanitize sanitize-build \
  sanitize-e2e sanitize-thread bench portable install uninstall deb \
  clean format format-check

deps:
	@bash scripts/install-deps.sh $(if $(filter ON,$(TESTS) $(BENCH)),test,run)

deps-run:
	@bash scripts/install-deps.sh run

deps-deb:
	@bash scripts/install-deps.sh deb

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DNORVESSA_TESTS=$(TESTS) -DNORVESSA_BENCH=$(BENCH) >/dev/null

# A build folder made for the program alone leaves the tests out (their tools
# may not be installed); one made by `make build` is used as it is.
configure-run: deps-run
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DNORVESSA_TESTS=OFF -DNORVESSA_BENCH=OFF >/dev/null; fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the program and its files, laid out in $(BUILD_DIR)/program/ as installed.
program: configure-run
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target norvessa_program

run: program
	$(BUILD_DIR)/program/bin/norvessa

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@bash bench/run.sh $(BUILD_DIR)

portable: configure-run
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target portable

# The unit and widget tests once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own; any finding fails
# the test that made it. Leaks inside Qt and fontconfig are suppressed
# (tests/sanitizers/lsan.supp), ours are not. The fault tests that race a lock
# or a full disk against the clock (label reliability) run in `make test` only:
# under the sanitizers' slowdown their time windows no longer hold. The X11
# backend runs here too (label sanitize): the clipboard contract and the
# hostile owners against the sanitized program, each under a private Xvfb.
SANITIZER_ENV = \
  ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1:detect_stack_use_after_return=1:suppressions=$(CURDIR)/tests/sanitizers/asan.supp \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

sanitize-build: deps
	@cmake -S . -B $(SANITIZE_DIR) $(CMAKE_FLAGS) -DNORVESSA_SANITIZE=ON -DNORVESSA_TESTS=ON -DNORVESSA_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)

sanitize: sanitize-build
	cd $(SANITIZE_DIR) && $(SANITIZER_ENV) \
	  ctest --output-on-failure -j $(JOBS) --timeout 600 -L 'unit|widget|sanitize' -LE reliability

# Every whole-program test against the sanitized program (not in CI: it takes
# longer than the rest of a CI run together). The harness fails a test whose
# program drew a sanitizer's report, also one written at the program's end.
sanitize-e2e: sanitize-build
	cd $(SANITIZE_DIR) && $(SANITIZER_ENV) \
	  ctest --output-on-failure -j $(JOBS) --timeout 1200 -L e2e -LE install

# The clipboard reader's thread and the tests that drive it, built with
# ThreadSanitizer in a build folder of their own. Races inside Qt's and GLib's
# own code, which is not built with the sanitizer, are suppressed
# (tests/sanitizers/tsan.supp); ours are not. The test starts its helper
# programs (xclip, selection_owner) through QProcess from a process with
# threads; the child only execs, so ThreadSanitizer is told not to stop it.
THREAD_SANITIZE_DIR ?= build-tsan
sanitize-thread: deps
	@cmake -S . -B $(THREAD_SANITIZE_DIR) $(CMAKE_FLAGS) -DNORVESSA_SANITIZE_THREAD=ON -DNORVESSA_TESTS=ON \
	  -DNORVESSA_BENCH=OFF >/dev/null
	@cmake --build $(THREAD_SANITIZE_DIR) -j $(JOBS) --target platform_contract_x11
	cd $(THREAD_SANITIZE_DIR) && \
	  TSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1:die_after_fork=0 \
	  ctest --output-on-failure --timeout 900 -R '^platform_contract_x11$$'

# The program's files only: a user's history and settings live in their home
# folder and are never installed, replaced or removed.
install: program
	@bash scripts/install-tree.sh install "$(BUILD_DIR)" "$(PREFIX)" "$(DESTDIR)"

uninstall: program
	@bash scripts/install-tree.sh uninstall "$(BUILD_DIR)" "$(PREFIX)" "$(DESTDIR)"

deb: program deps-deb
	@rm -rf $(BUILD_DIR)/deb
	@cd $(BUILD_DIR) && cpack -G DEB -B deb >/dev/null
	@cp $(BUILD_DIR)/deb/norvessa_*.deb $(BUILD_DIR)/
	@ls $(BUILD_DIR)/norvessa_*.deb

format:
	@$(CLANG_FORMAT) -i $(CXX_SOURCES)

# The formatting of every source against .clang-format, changing nothing.
format-check:
	@$(CLANG_FORMAT) --dry-run -Werror $(CXX_SOURCES)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(THREAD_SANITIZE_DIR)
