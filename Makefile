# The two commands of the README (make demo, make test). Both install what
# is missing first. SANITIZE=1 builds and tests with the address and
# undefined-behaviour sanitizers in a build directory of its own.
JOBS ?= $(shell nproc)
DEMO ?= demo
ifeq ($(SANITIZE),1)
BUILD ?= build-asan
CMAKE_FLAGS = -DPELLMARK_SANITIZE=ON -DPELLMARK_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
else
BUILD ?= build
CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=$(or $(BUILD_TYPE),RelWithDebInfo)
endif
# Warnings are errors here; a plain cmake leaves them warnings.
CMAKE_FLAGS += -DPELLMARK_WERROR=ON

.PHONY: deps build demo test bench clean

deps:
	@bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

# The demo builds only the programs it runs, not the tests.
DEMO_PROGRAMS = taskrun compdesk sampledb btrieve rekey layoutprint modemdemo
demo: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j$(JOBS) --target $(DEMO_PROGRAMS)
	@bash scripts/run-demo $(BUILD) $(DEMO)

test: build
	ctest --test-dir $(BUILD) -j$(JOBS) --output-on-failure --timeout 600

bench: build
	@for b in $(BUILD)/bin/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf build build-asan build-release build-clang build-fuzz
