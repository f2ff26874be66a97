# The two set-up commands of the README: `make run` and `make test`; installing and packaging.
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local

.PHONY: run test bench fuzz deps deps-test deps-bench deps-fuzz build-release build-test build-fuzz install uninstall deb clean

deps:
	@bash scripts/setup-debian.sh run

deps-test:
	@bash scripts/setup-debian.sh test

deps-bench:
	@bash scripts/setup-debian.sh bench

deps-fuzz:
	@bash scripts/setup-debian.sh fuzz

build-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

run: build-release
	./build/release/bin/vantelo

build-test: deps-test
	cmake --preset test
	cmake --build --preset test -j $(JOBS)

test: build-test
	bash scripts/run-tests.sh

bench: deps-bench
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	bash scripts/run-bench.sh

install: build-release
	cmake --install build/release --prefix "$(PREFIX)"

uninstall:
	bash scripts/uninstall.sh build/release/install_manifest.txt

deb: build-release
	cd build/release && cpack -G DEB

build-fuzz: deps-fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

# FUZZ_SECONDS per target (default 60); FUZZ_TARGETS picks some.
fuzz: build-fuzz
	bash scripts/run-fuzz.sh

clean:
	rm -rf build
