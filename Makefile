# Two commands for a fresh Debian machine:
#   make play   installs what is missing, builds, and starts the game
#   make test   installs what is missing, builds with sanitizers, and runs every test
# one for a packager:
#   make deb    installs what is missing, builds the Debian package and checks it
# and, for a developer:
#   make bench      the native benchmarks (figures, not checks)
#   make fuzz       the fuzzers, FUZZ_SECONDS each (make test runs them too)
#   make web        the page and the program for Node; make serve-web serves the page on
#                   this machine only (http://127.0.0.1:8080/, WEB_PORT= another port)
#   make web-test   the web build's tests (make test runs them too)
#   make web-bench  the page's figures in headless Chromium [BEFORE=an older page folder]
#   make web-smoke  the web build's libraries, linked into a small program run under Node
#   make format     clang-format over the C++ sources
#   make clean      removes the build trees (the web build's libraries stay)

BUILD      ?= build
TEST_BUILD ?= build-test
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
DEB_BUILD  ?= build-deb
# The benchmarks' own tree: built with other options than the game's, it would flip the play
# tree's cache back and forth.
BENCH_BUILD ?= build-bench
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja
PLAY_OUT   := $(BUILD)/play

.PHONY: play test build deps test-deps package-deps deb bench format clean fuzz

deps:
	@sh tools/install-deps.sh tools/debian-packages.txt

test-deps:
	@sh tools/install-deps.sh tools/debian-packages.txt tools/debian-packages-test.txt \
	    tools/debian-packages-package.txt

package-deps:
	@sh tools/install-deps.sh tools/debian-packages.txt tools/debian-packages-package.txt

# The Debian package, from a release tree of its own (no JDK); lintian's errors fail it.
deb: package-deps
	sh tools/make-deb.sh $(DEB_BUILD) $(JOBS)

# The game alone: no tests, no benchmarks, and no JDK (only the phone's library needs one).
# Every target that uses the play tree configures it with these options, so that none flips
# its cache, and none needs what only the tests use (GoogleTest).
BUILD_OPTIONS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCARWASH_BUILD_TESTS=OFF \
    -DCARWASH_BUILD_BENCH=OFF -DCARWASH_NATIVE=OFF
build: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) $(BUILD_OPTIONS)
	cmake --build $(BUILD) -j $(JOBS)

# With a display the game opens in a window; without one the bundled demo script plays
# headless and the trace and screenshots land in $(PLAY_OUT).
play: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ] && $(BUILD)/desktop/carwash --help >/dev/null 2>&1 \
	    && [ -z "$$CARWASH_HEADLESS" ]; then \
	    $(BUILD)/desktop/carwash --store $(PLAY_OUT)/store.sqlite; \
	else \
	    mkdir -p $(PLAY_OUT)/shots; \
	    $(BUILD)/desktop/carwash --headless --script desktop/demo.script \
	        --trace $(PLAY_OUT)/trace.txt --shots $(PLAY_OUT)/shots \
	        --store $(PLAY_OUT)/store.sqlite && \
	    echo "No display: played desktop/demo.script headless." && \
	    echo "  trace:       $(PLAY_OUT)/trace.txt" && \
	    echo "  screenshots: $(PLAY_OUT)/shots/"; \
	fi

# The sanitized tree's tests, the web build's, then the tests labelled "threads"
# (tests/CMakeLists.txt) again under ThreadSanitizer, in a tree that builds only their programs,
# and last the fuzzers.
test: test-deps
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCARWASH_SANITIZE=ON \
	    -DCARWASH_BUILD_BENCH=OFF -DCARWASH_NATIVE=ON \
	    -DCARWASH_PACKAGE_TREE=$(CURDIR)/$(DEB_BUILD)
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900
	$(MAKE) --no-print-directory web-test
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCARWASH_TSAN=ON \
	    -DCARWASH_BUILD_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) \
	    --target bridge_threads_test engine_tests runner_tests carwash
	cd $(TSAN_BUILD) && ctest -L '^threads$$' --no-tests=error --output-on-failure -j $(JOBS) \
	    --timeout 900
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=60

# The libFuzzer targets in a clang tree of their own, each run FUZZ_SECONDS side by side.
fuzz: test-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCARWASH_FUZZ=ON -DCARWASH_SANITIZE=ON \
	    -DCARWASH_BUILD_TESTS=OFF -DCARWASH_BUILD_BENCH=OFF -DCARWASH_NATIVE=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) \
	    --target fuzz_particles fuzz_picture fuzz_script fuzz_store
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: test-deps
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCARWASH_BUILD_TESTS=OFF -DCARWASH_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	for b in $(BENCH_BUILD)/bench/*_bench; do $$b; done

format:
	find engine state bridge app screens runner soak desktop web tests bench fuzz tools -name '*.h' \
	    -o -name '*.cpp' 2>/dev/null | xargs -r clang-format -i

# The web libraries in $(WEB_DEPS) stay: they take minutes and change only with Debian's.
clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(DEB_BUILD) $(BENCH_BUILD)
	rm -rf $(WEB_BUILD)/out $(WEB_BUILD)/web $(WEB_BUILD)/node $(WEB_BUILD)/smoke

# The web build's libraries: Emscripten, Chromium and a deb-src entry from Debian's archive,
# then SDL2, SDL2_image, SDL2_mixer and pugixml built for wasm from Debian's sources of the
# versions the desktop links, cached in $(WEB_DEPS) so that a second run builds nothing.
WEB_BUILD  ?= build-web
WEB_DEPS   := $(WEB_BUILD)/deps
# Debian's node packages (acorn, which emcc needs from -O1 on) for a node not built by Debian.
WEB_ENV    := NODE_PATH=/usr/share/nodejs

WEB_OUT    := $(WEB_BUILD)/out
LIGHTHOUSE := $(WEB_BUILD)/lighthouse
WEB_PORT   ?= 8080
NATIVE_CARWASH ?= $(TEST_BUILD)/desktop/carwash

.PHONY: web-deps web-smoke web web-test serve-web web-bench

web-deps: deps
	@sh tools/web/install-web-deps.sh
	JOBS=$(JOBS) sh tools/web/build-deps.sh $(WEB_DEPS)/prefix

# The page into $(WEB_BUILD)/web/ and the desktop program for Node into
# $(WEB_BUILD)/node/carwash.js, from the Emscripten build tree $(WEB_OUT).
web: web-deps
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_OUT) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	    -DWEB_DEPS_PREFIX=$(CURDIR)/$(WEB_DEPS)/prefix -DCARWASH_WEB_OUTPUT=$(CURDIR)/$(WEB_BUILD) \
	    -DCARWASH_NATIVE_CARWASH=$(abspath $(NATIVE_CARWASH))
	$(WEB_ENV) cmake --build $(WEB_OUT) -j $(JOBS)
	@echo "The page: $(WEB_BUILD)/web/   (make serve-web to open it)"
	@echo "For Node: node --no-experimental-fetch $(WEB_BUILD)/node/carwash.js --headless ..."

# The page on this machine only: http://127.0.0.1:$(WEB_PORT)/
serve-web: web
	@node tools/web/serve.js $(WEB_BUILD)/web $(WEB_PORT)

# The web build against the native program (the test build's, which make test builds first:
# NATIVE_CARWASH names another) and the page in headless Chromium.
web-test: web
	cd $(WEB_OUT) && ctest --output-on-failure -j $(JOBS) --timeout 900

# The page's figures in headless Chromium (not asserted): sizes, the first frame on loopback
# and at 20 Mbit/s, the whole pack at 10 Mbit/s, a first visit on a slow tablet (its first
# paint, first frame, title, every file, what came before the first frame, longest task), the
# offline second visit, the demo's frame times at full speed and at 4x CPU (ten times over, for
# the worst frame), Lighthouse's scores, and what the wasm holds (tools/web/wasm-table.js).
# BEFORE=DIR (another build's page folder) measures that build too, run for run beside this one.
web-bench: web $(LIGHTHOUSE)/node_modules/.package-lock.json
	$(WEB_ENV) cmake --build $(WEB_OUT) -j $(JOBS) --target carwash_wasm_table
	node tools/web/bench.js $(if $(BEFORE),--before $(BEFORE)) --dir $(WEB_BUILD)/web --lighthouse $(LIGHTHOUSE) \
	    --table $(WEB_OUT)/web/wasm-table.txt

# Lighthouse at the version tools/web/package-lock.json pins, into the build folder: never into
# the source tree.
$(LIGHTHOUSE)/node_modules/.package-lock.json: tools/web/package.json tools/web/package-lock.json
	mkdir -p $(LIGHTHOUSE)
	cp tools/web/package.json tools/web/package-lock.json $(LIGHTHOUSE)/
	cd $(LIGHTHOUSE) && npm ci --no-audit --no-fund

# Links a small program against all four through cmake/web-deps.cmake and runs it under Node
# on files of the asset pack: audio opened, a PNG and an MP3 decoded, a plist parsed.
web-smoke: web-deps
	sh tools/web/tests/src-entry-test.sh
	cmake -S . -B $(BUILD) $(CMAKE_GEN) $(BUILD_OPTIONS)
	cmake --build $(BUILD) -j $(JOBS) --target assets
	$(WEB_ENV) emcmake cmake -S tools/web/smoke -B $(WEB_BUILD)/smoke $(CMAKE_GEN) \
	    -DCMAKE_BUILD_TYPE=Release -DWEB_DEPS_PREFIX=$(CURDIR)/$(WEB_DEPS)/prefix
	$(WEB_ENV) cmake --build $(WEB_BUILD)/smoke -j $(JOBS)
	node --no-experimental-fetch $(WEB_BUILD)/smoke/web_deps_smoke.js \
	    $(BUILD)/assets/Water_Drop.png $(BUILD)/assets/Particle_sound.mp3 \
	    $(BUILD)/assets/Drayer.plist
