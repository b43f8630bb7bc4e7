# The two commands a newcomer needs: `make play` and `make test`. Both install what is missing first.
.PHONY: play test build bench soak levels-doc format bootstrap clean

# Parallel compile jobs: every core, but no more than memory allows (about 1.5 GB a job).
JOBS ?= $(shell n=$$(nproc); m=$$(awk '/MemTotal/ {print int($$2 / 1572864)}' /proc/meminfo); [ $$m -lt 1 ] && m=1; [ $$m -lt $$n ] && n=$$m; echo $$n)

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

play: build
	@scripts/play

test: build
	@ctest --preset default
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@ctest --preset fuzz

bench: build
	@scripts/bench

# 1,000 scene loads and 200 autoplay games in one process (also the last part of `make bench`).
soak: build
	@build/default/bench/soak

# docs/levels.md: every level's timeline, its plan and an autoplay run, drawn by --timeline.
levels-doc: build
	@python3 tools/timeline/levels_doc.py --exe build/default/src/redlight

format:
	@find src tests bench tools -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	rm -rf build
