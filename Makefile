# Two commands for a fresh Debian machine:
#   make play   installs what is missing, builds, and starts the game
#   make test   installs what is missing, builds with sanitizers, and runs every test
# and one for a packager:
#   make deb    installs what is missing, builds the Debian package and checks it

BUILD      ?= build
TEST_BUILD ?= build-test
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
DEB_BUILD  ?= build-deb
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
build: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCARWASH_BUILD_TESTS=OFF -DCARWASH_BUILD_BENCH=OFF -DCARWASH_NATIVE=OFF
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

test: test-deps
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCARWASH_SANITIZE=ON \
	    -DCARWASH_BUILD_BENCH=OFF -DCARWASH_NATIVE=ON \
	    -DCARWASH_PACKAGE_TREE=$(CURDIR)/$(DEB_BUILD)
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCARWASH_TSAN=ON \
	    -DCARWASH_BUILD_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) \
	    --target bridge_threads_test engine_tests runner_tests carwash
	$(TSAN_BUILD)/tests/bridge_threads_test
	$(TSAN_BUILD)/tests/engine_tests --gtest_filter='CurlHttp*:ServicesTest.WorkPosted*'
	$(TSAN_BUILD)/tests/runner_tests \
	    --gtest_filter='CarSelection.RewardRewritesEveryRequestedKey:WholeGame.*'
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
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCARWASH_BUILD_TESTS=OFF -DCARWASH_BUILD_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	for b in $(BUILD)/bench/*_bench; do $$b; done

format:
	find engine desktop tests bench app bridge screens -name '*.h' -o -name '*.cpp' 2>/dev/null \
	    | xargs -r clang-format -i

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(DEB_BUILD)
