# The two commands a newcomer needs: `make play` and `make test`. Both install what is missing first.
.PHONY: play test build bench soak levels-doc format bootstrap clean web test-web serve-web

# Parallel compile jobs: every core, but no more than memory allows (about 1.5 GB a job).
JOBS ?= $(shell n=$$(nproc); m=$$(awk '/MemTotal/ {print int($$2 / 1572864)}' /proc/meminfo); [ $$m -lt 1 ] && m=1; [ $$m -lt $$n ] && n=$$m; echo $$n)

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

play: build
	@scripts/play

test: build web
	@ctest --preset default
	@node --test tests/web/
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

# The game for a phone's browser, built with Emscripten into build/web/ (page, script, wasm, data).
web:
	@scripts/bootstrap --web
	@cmake --preset web >/dev/null
	@cmake --build --preset web -j $(JOBS)

# The browser tests alone: headless Chromium plays the page on a phone-sized touch screen.
test-web: build web
	@node --test tests/web/

# Serves build/web/ to the local network on PORT (default 8080): open http://THIS-MACHINE:PORT/
# on a phone on the same network.
PORT ?= 8080
serve-web: web
	@echo "redlight: serving build/web on port $(PORT) (http://$$(hostname -I 2>/dev/null | cut -d' ' -f1):$(PORT)/)"
	@python3 -m http.server --bind 0.0.0.0 --directory build/web $(PORT)

format:
	@find src tests bench tools -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	rm -rf build
