# Thin wrapper around CMake. The Release build lives in build/.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

CONFIGURE = $(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
COMPILE = $(CMAKE) --build $(BUILD) -j $(JOBS)

# The tools that make install installs.
TOOLS = router router-check router-gen router-figures router-view

.PHONY: all build quiet-build run test install uninstall clean

all: build

# The whole CMake output, for when the build itself is what you are after.
build:
	$(CONFIGURE)
	$(COMPILE)

# $(call quiet_build,TARGETS): the build for the targets that run something, of TARGETS only
# (everything when empty), so that a first make run does not wait for every test and benchmark.
# Its output goes to $(BUILD)/build.log and is shown only when the build fails, so that what
# they print is not buried under it.
define quiet_build
	@mkdir -p $(BUILD)
	@if ! { $(CONFIGURE) && $(COMPILE) $(if $(1),--target $(1)); } >$(BUILD)/build.log 2>&1; then \
	  cat $(BUILD)/build.log >&2; \
	  echo "make: the build failed; its output is above and in $(BUILD)/build.log" >&2; \
	  exit 1; \
	fi
endef

quiet-build:
	$(call quiet_build,)

run:
	$(call quiet_build,router)
	@$(BUILD)/router examples/chip.txt

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE long

# The five tools, their man pages, the LaTeX templates and the documents (README, LICENSE, the
# report format and the JSON schema) into $(PREFIX), with the list of what was written in
# $(PREFIX)/share/doc/router/install_manifest.txt. make uninstall with the same PREFIX removes
# exactly the files of that list.
install:
	$(call quiet_build,$(TOOLS))
	$(CMAKE) --install $(BUILD) --prefix $(PREFIX)

uninstall:
	@sh tools/uninstall.sh "$(PREFIX)" "$(DESTDIR)"

clean:
	rm -rf $(BUILD)

.PHONY: bench bench-hard figures view fuzz

# Microbenchmarks, the end-to-end table over the benchmark files and the rip-up-heavy files of
# the identity set beside the baseline build (bench/baseline.sh builds it into
# $(BUILD)/bench-baseline-<commit>/ when missing), the process floor, the scaling table, the -j
# table, and the quality table over the classic files and the generated 12-, 16- and 24-net sets.
# bench-hard gives the quality table of the hard sets (40 and 48 nets, walled corners) at -j all
# cores only: at -j 1 they would take hours.
RIPUP_FILES = $(addprefix tests/identity/large/,ripupcycle.txt g32ripup.txt g48n16.txt w48n20.txt)
bench: quiet-build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b" || exit 1; done
	@BASELINE=$$(bash bench/baseline.sh $(BUILD)) && \
	  BASELINE=$$BASELINE bash bench/run_table.sh $(BUILD) bench/files/*.txt $(RIPUP_FILES) && \
	  BASELINE=$$BASELINE bash bench/floor.sh $(BUILD)
	@bash bench/scaling.sh $(BUILD)
	@bash bench/jobs.sh $(BUILD)
	@bash bench/quality.sh $(BUILD) classic n12 n16 n24

bench-hard: quiet-build
	@SEQUENTIAL=0 BOUND=$${BOUND:-900} bash bench/quality.sh $(BUILD) hard-n40 hard-n48 hard-walled

# LaTeX figures of the example into $(BUILD)/figures/, and their PDFs when pdflatex is
# installed. The route that router-figures prints goes to chip.route there.
FIGURES = $(BUILD)/figures
figures:
	$(call quiet_build,router-figures)
	@mkdir -p $(FIGURES) && rm -f $(FIGURES)/*.pdf
	@$(BUILD)/router-figures examples/chip.txt --out $(FIGURES) --pdf >$(FIGURES)/chip.route
	@pdfs=$$(cd $(FIGURES) && ls *.pdf 2>/dev/null | tr '\n' ' '); \
	if [ -n "$$pdfs" ]; then \
	  echo "make figures: PDFs in $(FIGURES)/:" $$pdfs; \
	elif command -v pdflatex >/dev/null 2>&1; then \
	  echo "make figures: pdflatex made no PDF; see the .log files in $(FIGURES)/" >&2; \
	  exit 1; \
	else \
	  echo "make figures: no PDF made: pdflatex is not installed" \
	       "(apt-get install -y texlive-latex-base texlive-pictures);" \
	       "the LaTeX files are in $(FIGURES)/"; \
	fi

# Self-contained HTML view of the example's routing.
view:
	$(call quiet_build,router router-view)
	@$(BUILD)/router examples/chip.txt >$(BUILD)/chip.report
	@$(BUILD)/router-view examples/chip.txt $(BUILD)/chip.report -o $(BUILD)/view.html
	@$(BUILD)/router-view examples/chip.txt $(BUILD)/chip.report --biogram $(BUILD)/biogram
	@echo "make view: $(BUILD)/view.html and $(BUILD)/biogram/"

FUZZ_SECONDS ?= 180
fuzz:
	bash fuzz/run.sh $(FUZZ_SECONDS)
