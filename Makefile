# Entry points; see README.md.
JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja

.PHONY: deps run test bench fuzz build clean format

deps:
	@scripts/install-deps

build/release/build.ninja:
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNODARIA_TESTS=OFF -DNODARIA_BENCH=ON

build: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target nodaria

run: build
	mkdir -p run
	cd run && ../build/release/src/ui/nodaria

build/test/build.ninja:
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DNODARIA_SANITIZE=ON

test: deps build/test/build.ninja
	cmake --build build/test -j $(JOBS)
	cd build/test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS)
	scripts/run-bench build/release

build/fuzz/build.ninja:
	CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNODARIA_TESTS=OFF -DNODARIA_FUZZ=ON

fuzz: deps build/fuzz/build.ninja
	cmake --build build/fuzz -j $(JOBS) --target nodaria_fuzz_store
	scripts/run-fuzz build/fuzz

format:
	find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build
