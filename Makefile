# The project's entry points. Each target installs what it needs first, so that a
# fresh Debian machine needs nothing but this checkout.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
# Seconds of fuzzing for each target, and how many targets run at a time.
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 1
# Processors a benchmark run is pinned to (taskset), a number; empty for all of them.
BENCH_CPUS   ?=

.PHONY: all deps build test test-sanitize fuzz run bench samples standards package format format-check clean

all: build

deps:
	tools/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

# Builds and runs every test.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same tests, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRAVUR_SANITIZE=ON -DRAVUR_BENCH=OFF
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for FUZZ_SECONDS seconds on a copy of its
# corpus. Fails when a target finds a crash, a sanitizer report, a timeout or a leak.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DRAVUR_SANITIZE=ON -DRAVUR_FUZZ=ON -DRAVUR_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target ravur_fuzz_targets
	tests/fuzz/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# Builds the program and starts it on the bundled sample in a prepared working folder.
run: build
	tools/prepare-run run $(BUILD)/src/ravur
	cd run && ../$(BUILD)/src/ravur sample.bsa

# A Debian package of the program, as `cmake --install` lays it out.
package: build
	cd $(BUILD) && cpack -G DEB

# Runs every benchmark of bench/, each beside its anchor, and prints one table of the
# figures against their aims (bench/aims.tsv). Fails only when a benchmark does not run.
bench: build
	bench/run-all $(BUILD) $(BENCH_CPUS)

# Regenerates the bundled sample measurements.
samples: build
	$(BUILD)/tools/ravur_make_samples samples

# Rewrites the shipped limit standards from their definitions.
standards: build
	$(BUILD)/tools/ravur_make_standards resources/sysdata

# Rewrites every C++ file in the project's format, or (format-check) fails and names
# the files that are not in it, changing nothing.
format: deps
	clang-format -i $$(git ls-files '*.h' '*.cpp')

format-check: deps
	clang-format --dry-run --Werror $$(git ls-files '*.h' '*.cpp')

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) run
