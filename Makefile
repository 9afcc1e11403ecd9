# A newcomer's two commands: `make demo` and `make test`.
BUILD ?= build
SANITIZED_BUILD ?= build-sanitized
JOBS ?= $(shell nproc)

# Debian packages the build, the tests and the demo need (dpkg-dev for the package test, groff
# for the manual page's).
PACKAGES = cmake g++ make pkg-config libboost-dev libboost-iostreams-dev libarchive-dev zlib1g-dev libisal-dev \
           libbz2-dev liblzma-dev libzstd-dev \
           libgcrypt20-dev libgtest-dev libgmock-dev libbenchmark-dev \
           dpkg-dev groff-base

.PHONY: all deps configure build test demo sanitize tsan bench install clean fuzz format \
        check-format package windows windows-test

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:" $$missing; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
	      apt-get install -y -qq --no-install-recommends $$missing; \
	  else \
	    echo "missing Debian packages:" $$missing; \
	    echo "install them with: sudo apt-get install" $$missing; exit 1; \
	  fi; \
	fi

# The benchmarks are compiled with everything else, so a change that breaks them shows.
# WERROR=ON makes any warning of zorrt's own code fail the build, as CI runs it.
WERROR ?= OFF

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORRT_BUILD_BENCH=ON \
	  -DZORRT_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The build's own lines go to a log, so that the tour is what a newcomer sees; a failed build
# shows its log.
demo:
	@mkdir -p $(BUILD)
	@echo "building (log: $(BUILD)/demo-build.log) ..."
	@$(MAKE) --no-print-directory build >$(BUILD)/demo-build.log 2>&1 || \
	  { tail -n 50 $(BUILD)/demo-build.log; exit 1; }
	@bash tools/demo.sh $(BUILD)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer (leaks included).
sanitize: deps
	cmake -S . -B $(SANITIZED_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZORRT_SANITIZE=ON
	cmake --build $(SANITIZED_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZED_BUILD) --output-on-failure -j$(JOBS)

# The tests of handlers and threads under ThreadSanitizer: every message of the three libraries
# reaches a handler one call at a time, from any thread, and a handler that calls back in
# neither races nor deadlocks; the parallel deflate decoder's workers and consumer share
# nothing unguarded. Only these tests: the rest of the suite runs under ASan above.
TSAN_BUILD ?= build-tsan
TSAN_TARGETS = handler_slot_test zorrt_unit_tests zorrt_thread_tests zorarchiver_handlers_test \
               zorarchiver_through_zorrt_test zorrtcrypto_unit_tests zorrtcrypto_integration_tests \
               zorarchiver_parallel_inflate_test
TSAN_TESTS = common\.(HandlerSlot|LibraryChannels)|zorrt\.(Threads|SiblingMessages|Channels)|zorarchiver_handlers|through_zorrt|zorrtcrypto_(ErrorHandler|StatefulHandler)|zorarchiver_parallel_inflate

tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORRT_SANITIZE_THREAD=ON
	cmake --build $(TSAN_BUILD) -j$(JOBS) --target $(TSAN_TARGETS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(abspath tests/tsan.supp) \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j$(JOBS) -R '$(TSAN_TESTS)'

# The library against its least work, then the tool against bsdtar, unzip, 7z, age, cat and a
# plain libgcrypt encoder (GNU time reads the peak memory). BENCH_LARGE_MIB sizes the one-entry
# archives and the file encoded and read.
BENCH_PACKAGES = libarchive-tools unzip p7zip-full age time
BENCH_ROUNDS ?= 5
BENCH_LARGE_MIB ?= 1024

bench: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(BENCH_PACKAGES)"
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZORRT_BUILD_BENCH=ON -DZORRT_BUILD_TESTS=OFF
	cmake --build build-bench -j$(JOBS)
	./build-bench/bench/zorrt_bench
	bash bench/peers.sh build-bench --rounds $(BENCH_ROUNDS) --large-mib $(BENCH_LARGE_MIB)

# libFuzzer targets (clang, ASan and UBSan, coverage inside the libraries too): each replays its
# regression inputs, then fuzzes FUZZ_SECONDS seconds from a scratch copy of its seed corpus.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PACKAGES = clang libclang-rt-14-dev

fuzz: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(FUZZ_PACKAGES)"
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DZORRT_SANITIZE=ON -DZORRT_BUILD_FUZZERS=ON -DZORRT_BUILD_TESTS=OFF \
	  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_decode fuzz_extract fuzz_messages fuzz_inflate
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# One format for every C++ file (.clang-format); check-format changes nothing and fails on a
# difference, as CI runs it.
FORMAT_PACKAGES = clang-format
FORMATTED = $(shell git ls-files '*.cpp' '*.h')

format:
	@$(MAKE) --no-print-directory deps PACKAGES="$(FORMAT_PACKAGES)"
	clang-format -i $(FORMATTED)

check-format:
	@$(MAKE) --no-print-directory deps PACKAGES="$(FORMAT_PACKAGES)"
	@clang-format --dry-run --Werror $(FORMATTED) && echo "format: every file is formatted"

install: build
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

# The Debian packages of /usr in $(PACKAGE_BUILD)/, made by CPack as Debian ships a library: the
# runtime libzorrt1, the development package libzorrt-dev and the tool zorrt. Compiled with all
# of Debian's hardening flags (dpkg-buildflags), then checked: the package test on the three, and
# lintian, which fails on an error.
# MAINTAINER="Name <address>" sets the packages' maintainer, HOMEPAGE=https://... their Homepage.
PACKAGE_BUILD ?= build-package
PACKAGE_PACKAGES = dpkg-dev lintian
MAINTAINER ?=
HOMEPAGE ?=
BUILDFLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get

package: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGE_PACKAGES)"
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	  -DZORRT_BUILD_TESTS=OFF \
	  -DCMAKE_C_FLAGS="$$($(BUILDFLAGS) CPPFLAGS) $$($(BUILDFLAGS) CFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$$($(BUILDFLAGS) CPPFLAGS) $$($(BUILDFLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(BUILDFLAGS) LDFLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$$($(BUILDFLAGS) LDFLAGS)" \
	  $(if $(MAINTAINER),-DZORRT_PACKAGE_MAINTAINER="$(MAINTAINER)") \
	  $(if $(HOMEPAGE),-DZORRT_PACKAGE_HOMEPAGE="$(HOMEPAGE)")
	cmake --build $(PACKAGE_BUILD) -j$(JOBS)
	rm -f $(PACKAGE_BUILD)/*.deb
	cd $(PACKAGE_BUILD) && cpack -G DEB
	sh tests/package/check_package.sh $(PACKAGE_BUILD) $(CURDIR)/examples/read_file.cpp
	lintian --fail-on error --tag-display-limit 0 $(PACKAGE_BUILD)/*.deb
	@ls $(PACKAGE_BUILD)/*.deb

# 64-bit Windows, cross-built with mingw-w64: the four DLLs and zorrt.exe, packed with the runtime
# DLLs they need into $(WINDOWS_BUILD)/zorrt-windows-x64.zip. libarchive, GoogleTest and the
# decoders libbz2, liblzma and libzstd have no mingw package and are cross-built once into
# $(WINDOWS_DEPS). windows-test runs the suite under
# wine, one test at a time.
WINDOWS_BUILD ?= build-windows
WINDOWS_DEPS ?= $(WINDOWS_BUILD)/deps
WINDOWS_PACKAGES = g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools \
                   libgcrypt-mingw-w64-dev libz-mingw-w64-dev wine64 wine zip unzip locales

windows: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(WINDOWS_PACKAGES)"
	bash windows/dependencies.sh $(WINDOWS_DEPS)
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=windows/toolchain.cmake -DZORRT_WINDOWS_DEPS=$(abspath $(WINDOWS_DEPS))
	cmake --build $(WINDOWS_BUILD) -j$(JOBS)
	bash windows/pack.sh $(WINDOWS_BUILD) $(WINDOWS_DEPS)

windows-test: windows
	bash windows/run_tests.sh $(WINDOWS_BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZED_BUILD) $(TSAN_BUILD) build-bench $(PACKAGE_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD)
