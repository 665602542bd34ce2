# Plain entry points. `make run` builds and starts the program against the simulated
# instrument in a working folder seeded from demo/, at a demonstration speed; `make test`
# builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole suite;
# `make package` builds the Debian package vsm_<version>_<arch>.deb in the project's root.
.PHONY: all deps build run test bench package screenshot format clean

# The build tool's own make runs beneath this one: its "Entering directory" lines say nothing.
MAKEFLAGS += --no-print-directory

# What the demo needs to build vsm and vsm-report (console-setup-linux: the console font
# built into the program; libzstd-dev: the trace compressed as .zst), then what the rest
# needs: help2man for the man pages, man-db to format them as a reader's man does in the
# tests, the test and benchmark libraries, an X server of the tests' own (xvfb).
RUN_PACKAGES := g++ cmake make pkg-config git libsdl2-dev libpng-dev zlib1g-dev \
                console-setup-linux nlohmann-json3-dev libzstd-dev
PACKAGES := $(RUN_PACKAGES) help2man man-db googletest libgtest-dev libgmock-dev \
            libbenchmark-dev xvfb
# CPack's Debian generator reads the programs' shared libraries with file and dpkg-shlibdeps.
PACKAGE_TOOLS := file dpkg-dev
RUN_DIR ?= run
JOBS ?= $(shell nproc)
# The demo's calibration and one Sample take about 38 minutes at the instrument's own pace;
# at SPEED=10 (the paced demo: the instrument on its own time, held to ten times its pace
# between converter sequences, so a busy host slows it and changes no number) about 4.
# SPEED=realtime for the instrument on the wall clock at its own pace, SPEED=realtime:F for
# F times it (there pacer periods can be lost), SPEED=fast for no pacing at all.
SPEED ?= 10

all: build

deps:
	@./tools/install-deps $(PACKAGES)

build: deps
	cmake --preset release -DVSM_BUILD_BENCH=ON -DVSM_MAN_PAGES=ON >/dev/null
	cmake --build --preset release -j $(JOBS)

# The demo builds vsm and vsm-report alone, in the same folder as `make build`.
run:
	@echo "make run: the demo session against the simulated instrument at --speed $(SPEED)" \
	      "(10 = on its own time, held to ten times its pace; make run SPEED=realtime for" \
	      "the wall clock at its own pace)"
	@./tools/install-deps $(RUN_PACKAGES)
	@cmake --preset release -DVSM_BUILD_BENCH=OFF -DVSM_MAN_PAGES=OFF >/dev/null
	@cmake --build --preset release -j $(JOBS) --target vsm vsm-report
	@mkdir -p $(RUN_DIR)
	@for f in demo/*; do [ -e "$(RUN_DIR)/$$(basename $$f)" ] || cp "$$f" $(RUN_DIR)/; done
	cd $(RUN_DIR) && ../build/release/vsm --speed $(SPEED) $(ARGS)

test: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

package: build
	@./tools/install-deps $(PACKAGE_TOOLS)
	rm -f build/package/vsm_*.deb
	cd build/release && cpack -B $(CURDIR)/build/package >/dev/null
	cp build/package/vsm_*.deb .
	@ls vsm_*.deb

# docs/first-session.png, the README's picture: the demo's calibration and one Sample of the
# soft ferrite, headless, as the screen stands at the end menu.
screenshot: build
	@rm -rf build/first-session && mkdir -p build/first-session && cp demo/* build/first-session/
	@printf '\r\r\r\r\r\rteste\r\r\r\r\rFERRITA\r\r0.1\r\r' > build/first-session/keys.txt
	@cd build/first-session && ../release/vsm --display headless --keys keys.txt \
	    --screenshot ../../docs/first-session.png 2>/dev/null; test $$? -eq 3
	@echo "docs/first-session.png"

bench: build
	./build/release/bench/vsm_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
