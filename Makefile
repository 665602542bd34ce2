# Plain entry points. `make run` builds and starts the program against the simulated
# instrument in a working folder seeded from demo/; `make test` builds with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole suite.
.PHONY: all deps build run test bench format clean

PACKAGES := g++ cmake make pkg-config git libsdl2-dev libpng-dev zlib1g-dev console-setup-linux \
            googletest libgtest-dev libgmock-dev libbenchmark-dev \
            nlohmann-json3-dev
RUN_DIR ?= run
JOBS ?= $(shell nproc)

all: build

deps:
	@./tools/install-deps $(PACKAGES)

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

run: build
	@mkdir -p $(RUN_DIR)
	@for f in demo/*; do [ -e "$(RUN_DIR)/$$(basename $$f)" ] || cp "$$f" $(RUN_DIR)/; done
	cd $(RUN_DIR) && ../build/release/vsm $(ARGS)

test: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

bench: build
	./build/release/bench/vsm_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
