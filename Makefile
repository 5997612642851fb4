# Set-up and everyday commands. `make run` and `make test` work on a fresh
# Debian machine: they install the Debian packages the build lacks first.

BUILD      ?= build
JOBS       ?= $(shell nproc)
EXAMPLE    ?= examples/demo.out
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

BUILD_PKGS := g++ cmake ninja-build make
TEST_PKGS  := $(BUILD_PKGS) googletest libgtest-dev libgmock-dev libbenchmark-dev srecord clang libclang-rt-14-dev
BENCH_PKGS := $(BUILD_PKGS) binutils srecord
# The manual pages' linters and the SVG parser and renderer of the tests; for
# the Debian package dpkg-shlibdeps and file (its dependencies), lintian and mandoc.
TEST_PKGS  += mandoc groff-base libxml2-utils librsvg2-bin
PKG_PKGS   := $(BUILD_PKGS) dpkg-dev file lintian mandoc

# The Windows build: MinGW-w64 cross compilers (and their resource
# compiler), mandoc for the manual pages in HTML, NSIS for the installer; its
# tests and the installer's check run under Wine; the tests build GoogleTest
# from the sources of Debian's googletest package.
WIN_PKGS      := $(BUILD_PKGS) g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 mandoc nsis
WIN_TEST_PKGS := $(WIN_PKGS) $(TEST_PKGS) wine wine64
WIN_CHECK_PKGS := $(WIN_PKGS) wine wine64
WIN_BUILD     ?= build-win

define install_missing
	@missing=""; for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:$$missing"; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi
endef

.PHONY: all deps deps-test deps-bench deps-package deps-windows deps-test-windows build build-test run test check-robust bench package check-package windows check-windows-installer test-windows clean

all: build

deps:
	$(call install_missing,$(BUILD_PKGS))

deps-test:
	$(call install_missing,$(TEST_PKGS))

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DABSFORM_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

build-test: deps-test
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DABSFORM_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

# Converts the shipped example load file and says what was written.
run: build
	@mkdir -p $(BUILD)/out
	$(BUILD)/bin/absform $(EXAMPLE) $(BUILD)/out/demo.ieee
	@if [ -x $(BUILD)/bin/hexform ]; then $(BUILD)/bin/hexform $(EXAMPLE) $(BUILD)/out/demo.hex; fi
	@echo
	@echo "Wrote $(BUILD)/out/demo.ieee ($$(stat -c %s $(BUILD)/out/demo.ieee) bytes)"
	@if [ -x $(BUILD)/bin/ieeedump ]; then $(BUILD)/bin/ieeedump --summary $(BUILD)/out/demo.ieee; fi
	@if [ -f $(BUILD)/out/demo.hex ]; then \
	  echo "Wrote $(BUILD)/out/demo.hex ($$(stat -c %s $(BUILD)/out/demo.hex) bytes, $$(wc -l < $(BUILD)/out/demo.hex) records)"; fi

test: build-test
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-san/) and a short deterministic run of every fuzz harness
# (build-fuzz/, clang); see fuzz/README.md.
check-robust: deps-test
	JOBS=$(JOBS) fuzz/ci.sh

deps-bench:
	$(call install_missing,$(BENCH_PKGS))

# Release build, load files generated into $(BUILD)/bench/, and the side-by-side
# timings of bench/run.sh (RUNS=n for more runs).
bench: deps-bench
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DABSFORM_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target absform_bin hexform_bin bench_gen bench_time
	bench/run.sh $(BUILD)

deps-package:
	$(call install_missing,$(PKG_PKGS))

# The Debian package $(BUILD)/absform_<version>_<arch>.deb (cmake/packaging.cmake
# says what it holds), from a release build of its own in $(BUILD)/package with
# Debian's build flags (hardening included) and Debian's strip.
package: deps-package
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B $(BUILD)/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DABSFORM_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" -DCMAKE_STRIP=$(CURDIR)/packaging/strip
	cmake --build $(BUILD)/package -j $(JOBS)
	rm -f $(BUILD)/package/absform_*.deb
	cd $(BUILD)/package && cpack -G DEB
	cp $(BUILD)/package/absform_*.deb $(BUILD)/
	@ls $(BUILD)/absform_*.deb

# lintian on the package, then the package unpacked into a scratch root and
# its programs run from there on the example.
check-package: package
	packaging/check-deb.sh $(BUILD) $(EXAMPLE)

deps-windows:
	$(call install_missing,$(WIN_PKGS))

deps-test-windows:
	$(call install_missing,$(WIN_TEST_PKGS))

WIN_CMAKE := cmake -S . -B $(WIN_BUILD) -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
VERSION   := $(shell sed -n 's/^project.* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
WIN_ZIP   := absform-hexform-win64
WIN_STAGE := $(WIN_BUILD)/zip/$(WIN_ZIP)
WIN_SETUP := $(WIN_BUILD)/absform-hexform-$(VERSION)-setup.exe
WIN_PAGES := absform hexform ieeedump aoutdump
crlf      = sed 's/$$/\r/' $(1) > $(2)

# The four programs as self-contained, stripped 64-bit Windows executables
# with version resources and manifests in $(WIN_BUILD)/bin/; the zip
# $(WIN_BUILD)/$(WIN_ZIP).zip with them, the Windows README, the licence,
# the project's changelog (CHANGELOG; packaging/changelog is the Debian
# package's), the manual pages in HTML, the README with its picture and the
# example; and the installer $(WIN_SETUP) with the same files
# (packaging/windows/installer.nsi), which carries the Path helper
# path_entry.exe inside.
windows: deps-windows
	$(WIN_CMAKE) -DABSFORM_TESTS=OFF
	cmake --build $(WIN_BUILD) -j $(JOBS) --target absform_bin hexform_bin ieeedump aoutdump path_entry
	rm -rf $(WIN_BUILD)/zip && mkdir -p $(WIN_STAGE)/doc $(WIN_STAGE)/examples
	cp $(addprefix $(WIN_BUILD)/bin/,absform.exe hexform.exe ieeedump.exe aoutdump.exe) README.md $(WIN_STAGE)/
	sed 's/@VERSION@/$(VERSION)/g; s/$$/\r/' packaging/windows/README.txt > $(WIN_STAGE)/README.txt
	$(call crlf,LICENSE,$(WIN_STAGE)/LICENSE.txt)
	$(call crlf,CHANGELOG,$(WIN_STAGE)/CHANGELOG.txt)
	cp doc/demo-map.png $(WIN_STAGE)/doc/
	cp examples/demo.out $(WIN_STAGE)/examples/
	for p in $(WIN_PAGES); do mandoc -T html -O man=%N.html man/$$p.1 > $(WIN_STAGE)/doc/$$p.html; done
	rm -f $(WIN_BUILD)/$(WIN_ZIP).zip
	cd $(WIN_BUILD)/zip && cmake -E tar cf ../$(WIN_ZIP).zip --format=zip $(WIN_ZIP)
	makensis -V2 -DVERSION=$(VERSION) -DSTAGE=$(abspath $(WIN_STAGE)) -DHELPER=$(abspath $(WIN_BUILD)/bin/path_entry.exe) \
	  -DOUTFILE=$(abspath $(WIN_SETUP)) \
	  packaging/windows/installer.nsi
	@echo "Wrote $(WIN_BUILD)/$(WIN_ZIP).zip and $(WIN_SETUP)"

deps-check-windows-installer:
	$(call install_missing,$(WIN_CHECK_PKGS))

# The installer under Wine: silent install, the programs run through PATH
# from a new command prompt, silent uninstall, nothing left; then the user's
# Path byte for byte across installs and uninstalls (long, short, entry moved).
check-windows-installer: windows deps-check-windows-installer
	packaging/windows/check-installer.sh $(WIN_BUILD) $(WIN_SETUP)

# The whole CTest suite against the Windows build, under Wine (see
# cmake/wine-ctest.sh); then the Windows programs' outputs against the
# Linux build's (.ci/windows-outputs.sh; builds the Linux programs too).
test-windows: deps-test-windows
	$(WIN_CMAKE) -DABSFORM_TESTS=ON
	cmake --build $(WIN_BUILD) -j $(JOBS)
	cmake/wine-ctest.sh $(WIN_BUILD) -j $$(( $(JOBS) * 2 )) --timeout 300  # Wine programs wait more than they compute
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target absform_bin hexform_bin ieeedump aoutdump bench_gen
	.ci/windows-outputs.sh $(BUILD) $(WIN_BUILD)

clean:
	rm -rf $(BUILD) $(WIN_BUILD)
