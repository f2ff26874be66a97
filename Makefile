# The two set-up commands of the README: `make run` and `make test`; installing and packaging.
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local

.PHONY: run test bench deps deps-test deps-bench build-release build-test install uninstall deb clean

deps:
	@bash scripts/setup-debian.sh run

deps-test:
	@bash scripts/setup-debian.sh test

deps-bench:
	@bash scripts/setup-debian.sh bench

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

clean:
	rm -rf build
