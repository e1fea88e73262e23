# The two commands a newcomer needs: `make run` and `make test`.
BUILD_DIR ?= build
SAN_DIR   ?= build-sanitize
FUZZ_DIR  ?= build-fuzz
WEB_DIR   ?= build-web
FUZZ_SECONDS ?= 60
JOBS      ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Tests need no display and no sound card.
TEST_ENV  := SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Flags for the program under `make run`, e.g. make run ARGS="--api-base http://127.0.0.1:8765/".
ARGS ?=
# The data source (a folder or a service base address), from the environment or the command line.
ifdef DEX_SOURCE
export DEX_SOURCE
endif
# The source the build folder was configured with: another one configures it again.
DEX_SOURCE_SEEN := $(BUILD_DIR)/dex-source.txt

DEB_PACKAGES := cmake g++ make pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev \
  libsimdjson-dev libcurl4-openssl-dev libicu-dev libstb-dev libcli11-dev \
  libcpp-httplib-dev libsqlite3-dev zlib1g-dev libsoxr-dev libfontconfig-dev fonts-dejavu-core fonts-noto-cjk libgtest-dev libgmock-dev libbenchmark-dev \
  ca-certificates xdg-utils clang libclang-rt-14-dev

# The browser build (make web) and its test: Debian's emscripten, chromium and oggenc; npm
# for playwright-core, pinned in tests/web/package-lock.json; fonttools to cut the CJK font; the libraries' sources beside
# the repository. WEB_HOST and WEB_PORT: where make serve-web listens.
WEB_DEB_PACKAGES := emscripten chromium vorbis-tools python3-fonttools
WEB_VENDOR ?= ../shared/vendor/web
WEB_HOST  ?= 127.0.0.1
WEB_PORT  ?= 8080
# Debian's emscripten finds its acorn there.
WEB_ENV   := NODE_PATH=/usr/share/nodejs

.PHONY: deps configure build run test bench sanitize fuzz web-deps web serve-web clean

deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  $$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y --no-install-recommends $$missing; \
	fi

configure: deps
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ] || [ "$$(cat $(DEX_SOURCE_SEEN) 2>/dev/null)" != "$${DEX_SOURCE-}" ]; then \
	  cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) && printf '%s' "$${DEX_SOURCE-}" > $(DEX_SOURCE_SEEN); \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/galardex $(ARGS)

test: build
	cd $(BUILD_DIR) && $(TEST_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@for b in $(BUILD_DIR)/bench/*; do if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b"; fi; done

sanitize: deps
	cmake -S . -B $(SAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DGALARDEX_SANITIZE=ON
	cmake --build $(SAN_DIR) -j $(JOBS)
	cd $(SAN_DIR) && $(TEST_ENV) ctest --output-on-failure -j $(JOBS) --timeout 900

# libFuzzer needs clang: its own build, seeded from the resources of the main one.
fuzz: build
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGALARDEX_FUZZ=ON \
	  -DFUZZ_RESOURCES=$(abspath $(BUILD_DIR))/resources
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_all
	tests/fuzz/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS) $(JOBS)

web-deps: deps
	@missing=""; for p in $(WEB_DEB_PACKAGES); do \
	  if [ "$$p" = chromium ] && { [ -n "$${CHROMIUM-}" ] || command -v chromium >/dev/null; }; then continue; fi; \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	command -v npm >/dev/null || missing="$$missing npm"; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  $$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y --no-install-recommends $$missing; \
	fi
	@if ! cmp -s tests/web/package-lock.json $(WEB_DIR)/node/package-lock.json; then \
	  mkdir -p $(WEB_DIR)/node && cp tests/web/package.json tests/web/package-lock.json $(WEB_DIR)/node/ && \
	  (cd $(WEB_DIR)/node && npm ci --no-audit --no-fund --loglevel=error); \
	fi

# The page in $(WEB_DIR): the resources and the icon come from the desktop build, the
# libraries are built once into $(WEB_DIR)/deps.
web: web-deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target resources_dex resources_music resources_locale app-icon
	@test -x $(WEB_VENDOR)/build-deps.sh || { echo "$(WEB_VENDOR) holds no build-deps.sh: the libraries' sources belong beside the repository (WEB_VENDOR names another place)"; exit 1; }
	$(WEB_ENV) $(WEB_VENDOR)/build-deps.sh $(WEB_DIR)/deps $(JOBS)
	@if [ ! -f $(WEB_DIR)/cmake/CMakeCache.txt ]; then \
	  $(WEB_ENV) emcmake cmake -S . -B $(WEB_DIR)/cmake -DCMAKE_BUILD_TYPE=Release \
	    -DGALARDEX_WEB_DEPS=$(abspath $(WEB_DIR))/deps -DGALARDEX_WEB_SITE=$(abspath $(WEB_DIR)) \
	    -DGALARDEX_WEB_RESOURCES=$(abspath $(BUILD_DIR))/resources \
	    -DGALARDEX_WEB_ICON_TOOL=$(abspath $(BUILD_DIR))/app-icon; \
	fi
	$(WEB_ENV) cmake --build $(WEB_DIR)/cmake -j $(JOBS)

serve-web: web
	node web/serve.mjs --root $(WEB_DIR) --host $(WEB_HOST) --port $(WEB_PORT)

clean:
	rm -rf $(BUILD_DIR) $(SAN_DIR) $(FUZZ_DIR) $(WEB_DIR)
