# The two commands people use are `make run` and `make test`; both set up what
# they need on a fresh Debian 12 machine first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps npm configure build install run lint test test-native test-node test-engine test-fuzz fuzz-build test-asan clean

all: build

deps:
	@tools/deps

node_modules/.stamp: package.json package-lock.json
	@npm ci --no-audit --no-fund --loglevel=error
	@touch $@

npm: deps node_modules/.stamp

$(BUILD)/build.ninja: CMakeLists.txt
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

# The build embeds citeproc from node_modules, so npm comes first.
configure: deps npm $(BUILD)/build.ninja

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program, its desktop entry, the .orvd MIME type and the icons, under
# PREFIX (default /usr/local); DESTDIR stages them for a package.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
	  exec $(BUILD)/ruvivudod $(ARGS); \
	else \
	  exec xvfb-run -a -s "-screen 0 1920x1080x24" $(BUILD)/ruvivudod $(ARGS); \
	fi

# clang-format over the tracked C++ and ESLint over the JavaScript.
lint: npm
	@tools/lint

# Every layer runs even when an earlier one fails; the exit status is the worst.
# The lint layer runs first.
test: build npm
	@status=0; \
	$(MAKE) --no-print-directory lint || status=1; \
	$(MAKE) --no-print-directory test-native || status=1; \
	$(MAKE) --no-print-directory test-node || status=1; \
	$(MAKE) --no-print-directory test-engine || status=1; \
	$(MAKE) --no-print-directory test-fuzz || status=1; \
	exit $$status

test-native:
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

test-node:
	@node --test --test-concurrency=$(JOBS) $(wildcard tests/node)

# The start-up typing test sends keys through the X server, so it gets a
# server of its own: windows and focus left by earlier tests stay out of it.
ENGINE_ALONE := tests/e2e/typing.test.js

test-engine:
	@tests/engine-run node --test --test-concurrency=1 $(filter-out $(ENGINE_ALONE),$(wildcard tests/page/*.test.js tests/e2e/*.test.js))
	@tests/engine-run node --test --test-concurrency=1 $(ENGINE_ALONE)

# Every fuzz target (cmake/fuzz.cmake), built with clang, libFuzzer,
# AddressSanitizer and UBSan in a tree of its own, and each run FUZZ_SECONDS
# from its seeds, so that none stops building or fails on its first inputs;
# tools/fuzz-NAME runs one longer.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 5

fuzz-build: deps npm
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DORVEL_FUZZ=ON -DCMAKE_BUILD_TYPE= \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVEL_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz

test-fuzz: fuzz-build
	@cd $(FUZZ_BUILD) && ctest -L fuzz --output-on-failure -j $(JOBS)

# The Word text converters' tests under AddressSanitizer and UBSan, in a
# build of their own; not part of `make test`.
ASAN_BUILD ?= build-asan
ASAN_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(ASAN_FLAGS)" >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target orvel_docx_text_tests
	@$(ASAN_BUILD)/orvel-docx/orvel_docx_text_tests

clean:
	@rm -rf $(BUILD)
