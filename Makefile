# Entry points: `make test` sets the machine up when needed, builds with ASan and UBSan and runs every test.
# Race checks: `make tsan`; fuzzing: `make fuzz`; benchmarks: `make bench`; the program itself: `make run`.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 30
SETUP_STAMP := build/.setup-$(shell cat scripts/setup scripts/ngtcp2/* | sha1sum | cut -c1-12)

.PHONY: test tsan fuzz bench run setup clean

$(SETUP_STAMP): scripts/setup $(wildcard scripts/ngtcp2/*)
	bash scripts/setup
	mkdir -p build && rm -f build/.setup-* && touch $@

setup: $(SETUP_STAMP)

# The build's wall time and processor time (the compilers' and linkers' included) are printed after it, so that a
# CI run shows how much of its limit the build takes.
test: $(SETUP_STAMP)
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNO_SANITIZE=address,undefined
	bash -c 'TIMEFORMAT="build: %0R s wall time, %0U s user and %0S s system processor time"; \
	  time cmake --build build/test -j $(JOBS)'
	cd build/test && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# Thread sanitizer run of the tests that share state between threads. This build is also the one that compiles
# every file alone, without unity groups or the precompiled header, so it builds everything: a file that leans on
# a neighbour's includes, or on a `using` or macro that leaks from the file before it, fails here.
tsan: $(SETUP_STAMP)
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNO_SANITIZE=thread -DCMAKE_UNITY_BUILD=OFF \
	  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON
	cmake --build build/tsan -j $(JOBS)
	cd build/tsan && ctest --output-on-failure -j $(JOBS) -L concurrency

fuzz: $(SETUP_STAMP)
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-19 \
	  -DCMAKE_CXX_COMPILER=clang++-19 -DVARNO_TESTS=OFF -DVARNO_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS)
	bash scripts/run-fuzzers build/fuzz $(FUZZ_SECONDS)

bench: $(SETUP_STAMP)
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNO_TESTS=OFF -DVARNO_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	bash scripts/run-benchmarks build/bench

# Builds the program and the core and starts them; without VARNO_SIGNALLING_URL, against the local test
# signalling server and relay on 127.0.0.1, and without VARNO_ACCOUNT_URL, against the local test account service.
run: $(SETUP_STAMP)
	cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNO_TESTS=OFF -DVARNO_FIXTURES=ON
	cmake --build build/run -j $(JOBS) --target varno varno_bridge varno_signal_server varno_account_server
	bash scripts/run-local build/run

clean:
	rm -rf build
