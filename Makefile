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

# The engine test files run ENGINE_JOBS at a time, each worker with an X
# server of its own (tests/engine-pool.js). The files that measure time (key
# latency, the opening card, Cancel), and the one that types through the X
# server the moment a click closed the Cite pane (those keys were once lost
# with two other files running beside it), and the one that drags the window
# through its window manager with the pointer at set pauses, run after them,
# one at a time, each on a fresh server with nothing beside it.
ENGINE_ALONE := tests/e2e/typing.test.js tests/e2e/opening-indicator.test.js tests/e2e/spelling.test.js \
  tests/e2e/citations.test.js tests/e2e/window-chrome.test.js
ENGINE_JOBS ?= $(shell n=$$(nproc); if [ $$n -ge 12 ]; then echo 3; elif [ $$n -ge 6 ]; then echo 2; else echo 1; fi)
# The longest files start first, so that none is left running alone at the end.
ENGINE_FIRST := tests/e2e/pdf-export.test.js tests/e2e/word-save-corpus.test.js tests/e2e/letter.test.js \
  tests/page/editing-engine.test.js tests/e2e/hostile-opens.test.js tests/e2e/word-open.test.js
ENGINE_FILES := $(wildcard tests/page/*.test.js tests/e2e/*.test.js)

test-engine:
	@node tests/engine-pool.js --jobs $(ENGINE_JOBS) $(addprefix --alone ,$(ENGINE_ALONE)) \
	  $(filter $(ENGINE_FIRST),$(ENGINE_FILES)) $(filter-out $(ENGINE_FIRST),$(ENGINE_FILES))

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
