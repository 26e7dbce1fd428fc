# The fuzz build: clang's coverage instrumentation and the sanitizers on every library, so that libFuzzer
# sees inside the readers; the targets themselves link libFuzzer (fuzz/CMakeLists.txt).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QUILVAR_FUZZ needs clang: a build folder of its own with CMAKE_CXX_COMPILER=clang++")
endif()
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer")
check_cxx_source_compiles(
  "#include <cstddef>\n#include <cstdint>\n
   extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }"
  QUILVAR_HAVE_LIBFUZZER)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT QUILVAR_HAVE_LIBFUZZER)
  message(FATAL_ERROR
          "QUILVAR_FUZZ: clang cannot link -fsanitize=fuzzer (the compiler-rt development package is missing)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
# Without a build type: optimised enough to run many inputs a second, with lines in the stack traces.
if(NOT CMAKE_BUILD_TYPE)
  add_compile_options(-O1 -g)
endif()
