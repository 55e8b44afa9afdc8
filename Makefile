# Entry points; see README.md. The configurations are the presets of CMakePresets.json.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: deps run test lint bench fuzz build package clean format

deps:
	@scripts/install-deps

# A change of the presets configures the build directory again.
build/%/build.ninja: CMakePresets.json
	cmake --preset $(PRESET_$*)

PRESET_test := debug-sanitizers
PRESET_release := release
PRESET_bench := bench
PRESET_fuzz := fuzz
PRESET_package := package

build: deps build/release/build.ninja
	cmake --build --preset release -j $(JOBS)

run: build
	mkdir -p run
	cd run && ../build/release/src/ui/nodaria

# The tests (the format check among them), the benchmarks and the fuzz targets built, and a
# short fuzz run, so that none of them can break unseen.
test: deps build/test/build.ninja build/fuzz/build.ninja
	cmake --build --preset debug-sanitizers -j $(JOBS)
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzz build/fuzz 10
	ctest --preset debug-sanitizers -j $(JOBS)

# clang-tidy over src/ alone, as the test of the same name runs it in make test. Built first, so
# that the files unchanged since they passed are known and skipped.
lint: deps build/test/build.ninja
	cmake --build --preset debug-sanitizers -j $(JOBS)
	ctest --preset debug-sanitizers -R '^lint$$'

bench: deps build/bench/build.ninja
	cmake --build --preset bench -j $(JOBS)
	scripts/run-bench build/bench

# Start-up at a million OIDs; the registry (about 4 GB) is generated once into the cache.
bench-large: deps build/bench/build.ninja
	cmake --build --preset bench -j $(JOBS)
	QT_QPA_PLATFORM=offscreen build/bench/bench/nodaria_bench_startup_process --large

fuzz: deps build/fuzz/build.ninja
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzz build/fuzz $(FUZZ_SECONDS)

# The package of the programs, and a check of it that installs nothing on this machine.
package: deps build/package/build.ninja
	cmake --build --preset package -j $(JOBS)
	rm -f build/package/*.deb
	cd build/package && cpack
	scripts/check-package build/package/nodaria_*.deb nodaria nodaria-cli
	lintian --fail-on error,warning build/package/nodaria_*.deb

format:
	find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build
