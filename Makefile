# Two commands for a fresh Debian machine:
#   make play   installs what is missing, builds, and starts the game
#   make test   installs what is missing, builds with sanitizers, and runs every test

BUILD      ?= build
TEST_BUILD ?= build-test
TSAN_BUILD ?= build-tsan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja
PLAY_OUT   := $(BUILD)/play

.PHONY: play test build deps bench format clean

deps:
	@sh tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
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

test: deps
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCARWASH_SANITIZE=ON \
	    -DCARWASH_BUILD_BENCH=OFF
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCARWASH_TSAN=ON \
	    -DCARWASH_BUILD_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target bridge_threads_test
	$(TSAN_BUILD)/tests/bridge_threads_test

bench: build
	$(BUILD)/bench/engine_bench

format:
	find engine desktop tests bench app bridge screens -name '*.h' -o -name '*.cpp' 2>/dev/null \
	    | xargs -r clang-format -i

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(TSAN_BUILD)
