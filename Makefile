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

.PHONY: deps deps-run deps-deb configure configure-run build program run test sanitize bench portable install uninstall deb \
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
# under the sanitizers' slowdown their time windows no longer hold.
sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) $(CMAKE_FLAGS) -DNORVESSA_SANITIZE=ON -DNORVESSA_TESTS=ON -DNORVESSA_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && \
	  ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1:detect_stack_use_after_return=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600 -L 'unit|widget' -LE reliability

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
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
