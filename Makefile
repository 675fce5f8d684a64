# Thin wrapper around CMake. The Release build lives in build/.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build run test bench clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/router examples/chip.txt

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE long

clean:
	rm -rf $(BUILD)

.PHONY: bench figures view fuzz

# Microbenchmarks, then the end-to-end table over the benchmark files.
bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b" || exit 1; done
	@if [ -x bench/run_table.sh ]; then bash bench/run_table.sh $(BUILD); fi

# LaTeX figures of the example into build/figures/.
figures: build
	./$(BUILD)/router-figures examples/chip.txt --out $(BUILD)/figures

# Self-contained HTML view of the example's routing.
view: build
	./$(BUILD)/router examples/chip.txt > $(BUILD)/chip.report
	./$(BUILD)/router-view examples/chip.txt $(BUILD)/chip.report -o $(BUILD)/view.html
	./$(BUILD)/router-view examples/chip.txt $(BUILD)/chip.report --biogram $(BUILD)/biogram

FUZZ_SECONDS ?= 180
fuzz:
	bash fuzz/run.sh $(FUZZ_SECONDS)
