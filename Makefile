# Front doors. `make run` and `make test` install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
CLANG_BUILD ?= build-clang
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 50
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test unit-tests clang-build asan-tests fuzz bench package clean format format-check

all: build

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Builds the program alone, not the tests, then starts it.
run: configure
	cmake --build $(BUILD) --target quorvo-authoring -j$(JOBS)
	./$(BUILD)/quorvo-authoring

# Every test: the QTest programs offscreen (with the checks that bring up a
# real X server or a print queue themselves), the same in a sanitizer build,
# then a bounded fuzz run of the list reader.
test: build
	$(MAKE) --no-print-directory format-check
	$(MAKE) --no-print-directory unit-tests
	$(MAKE) --no-print-directory clang-build
	$(MAKE) --no-print-directory asan-tests
	$(MAKE) --no-print-directory fuzz
	@echo "make test: all checks passed"

unit-tests:
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# The programs and their libraries built with clang as well.
clang-build: deps
	CXX=clang++ cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUORVO_BENCH=OFF >/dev/null
	cmake --build $(CLANG_BUILD) -j$(JOBS) --target quorvo-authoring quorvo-lists

asan-tests: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUORVO_SANITIZE=ON -DQUORVO_BENCH=OFF >/dev/null
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j$(JOBS) -LE system

fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVO_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	./scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Every C++ source laid out by .clang-format; make test fails on one that is not.
SOURCES = $(shell find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)

format: deps
	clang-format -i $(SOURCES)

format-check: deps
	@clang-format --dry-run --Werror $(SOURCES) || { echo "make format lays out the files above"; exit 1; }
	@echo "format-check: every source is formatted"

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; "$$b" || exit 1; done

# The Debian package of the programs (not the tests), in $(BUILD).
package: configure
	cmake --build $(BUILD) --target programs -j$(JOBS)
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(CLANG_BUILD)
