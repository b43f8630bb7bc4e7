# The two commands a newcomer needs: `make play` and `make test`. Both install what is missing
# first. Plain `make` lists the targets.
.PHONY: help play test build game configure bench soak levels-doc format bootstrap clean web test-web serve-web
.DEFAULT_GOAL := help

# Parallel compile jobs: every core, but no more than memory allows (about 1.5 GB a job).
JOBS ?= $(shell n=$$(nproc); m=$$(awk '/MemTotal/ {print int($$2 / 1572864)}' /proc/meminfo); [ $$m -lt 1 ] && m=1; [ $$m -lt $$n ] && n=$$m; echo $$n)

help:
	@echo "redlight: make TARGET"
	@echo "  play       install what is missing, build the game alone and play it"
	@echo "             (a window with a display, else the game plays itself headless)"
	@echo "  test       build everything and run every test: plain, ASan/UBSan and fuzzing builds"
	@echo "  build      build the game, the tests and the benchmarks (build/default)"
	@echo "  web        build the game for a phone's browser (build/web/)"
	@echo "  serve-web  serve build/web/ to the local network on PORT (default 8080)"
	@echo "  test-web   the browser tests alone"
	@echo "  bench      run the benchmarks (docs/performance.md)"
	@echo "  soak       1,000 scene loads and 200 whole games in one process"
	@echo "  levels-doc redraw docs/levels.md: every level's timeline, planned and played"
	@echo "  format     clang-format the sources"
	@echo "  bootstrap  install the Debian packages the build needs"
	@echo "  clean      remove build/"

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake --preset default >/dev/null

# The game executable only, not the tests and benchmarks.
game: configure
	@cmake --build --preset default -j $(JOBS) --target redlight

build: configure
	@cmake --build --preset default -j $(JOBS)

play: game
	@scripts/play

# Test runs take as many jobs as the builds (JOBS); Mesa's renderer runs two threads in each
# test process (cmake/targets.cmake).
test: build web
	@node --test tests/web/
	@ctest --preset default -j $(JOBS)
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@ctest --preset fuzz -j $(JOBS)

# The game for a phone's browser, built with Emscripten into build/web/ (the page, its
# content-hashed script, wasm and data, service worker, manifest, icons, precompressed copies).
web:
	@scripts/bootstrap --web
	@cmake --preset web >/dev/null
	@cmake --build --preset web -j $(JOBS)

# The browser tests alone: headless Chromium plays the page on a phone-sized touch screen.
test-web: build web
	@node --test tests/web/

# Serves build/web/ to the local network on PORT (default 8080), precompressed and with the cache
# headers a static host should send: open http://THIS-MACHINE:PORT/ on a phone on the same network.
PORT ?= 8080
serve-web: web
	@echo "redlight: serving build/web on port $(PORT) (http://$$(hostname -I 2>/dev/null | cut -d' ' -f1):$(PORT)/)"
	@node tools/web/serve.mjs --dir build/web --host 0.0.0.0 --port $(PORT)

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
