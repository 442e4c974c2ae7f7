# The two commands of the README: `make run` and `make test`.
#   make run        installs what building and running need, builds the program, starts it
#   make test       installs the test tools too, builds everything, runs every test
#   make portable   a portable folder in build/portable/ (history kept beside the executable)
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps deps-run configure configure-run build program run test bench portable clean format

deps:
	@bash scripts/install-deps.sh test

deps-run:
	@bash scripts/install-deps.sh run

# Everything: the program, the tests and the benchmarks.
configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DNORVESSA_TESTS=ON -DNORVESSA_BENCH=ON >/dev/null

# A build folder made by `make run` leaves the tests out (their tools may not be
# installed); one made by `make build` is used as it is.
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

format:
	@find app settings store capture cliplist properties search dock platform tests bench tools \
	  -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)
