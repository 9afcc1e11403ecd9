# A newcomer's two commands: `make demo` and `make test`.
BUILD ?= build
SANITIZED_BUILD ?= build-sanitized
JOBS ?= $(shell nproc)

# Debian packages the build, the tests and the demo need (dpkg-dev for the package test, groff
# for the manual page's).
PACKAGES = cmake g++ make pkg-config libboost-dev libboost-iostreams-dev libarchive-dev \
           libgcrypt20-dev libgtest-dev libgmock-dev libbenchmark-dev \
           dpkg-dev groff-base

.PHONY: all deps configure build test demo sanitize bench install clean fuzz format check-format \
        package windows windows-test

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
configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORRT_BUILD_BENCH=ON

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

demo: build
	bash tools/demo.sh $(BUILD)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer (leaks included).
sanitize: deps
	cmake -S . -B $(SANITIZED_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZORRT_SANITIZE=ON
	cmake --build $(SANITIZED_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZED_BUILD) --output-on-failure -j$(JOBS)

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
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_decode fuzz_extract fuzz_messages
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

# A Debian package (.deb) for /usr in $(PACKAGE_BUILD)/, made by CPack; dpkg-shlibdeps (from
# dpkg-dev) computes its dependencies.
PACKAGE_BUILD ?= build-package
PACKAGE_PACKAGES = dpkg-dev

package: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGE_PACKAGES)"
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	  -DZORRT_BUILD_TESTS=OFF
	cmake --build $(PACKAGE_BUILD) -j$(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls $(PACKAGE_BUILD)/*.deb

# 64-bit Windows, cross-built with mingw-w64: the four DLLs and zorrt.exe, packed with the runtime
# DLLs they need into $(WINDOWS_BUILD)/zorrt-windows-x64.zip. libarchive and GoogleTest have no
# mingw package and are cross-built once into $(WINDOWS_DEPS). windows-test runs the suite under
# wine, one test at a time.
WINDOWS_BUILD ?= build-windows
WINDOWS_DEPS ?= $(WINDOWS_BUILD)/deps
WINDOWS_PACKAGES = g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools \
                   libgcrypt-mingw-w64-dev libz-mingw-w64-dev wine64 wine zip unzip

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
	rm -rf $(BUILD) $(SANITIZED_BUILD) build-bench $(PACKAGE_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD)
