# Fuzz targets: one small CMake project built with clang and libFuzzer (the main build uses g++),
# which compiles the Tavrix sources the fuzzers share once; each fuzzer then runs as one CTest
# test for a bounded number of inputs, so that the test's work does not depend on the machine's
# speed. A crash, a sanitizer report or a hang fails the test. New inputs go to the build
# folder, never into the seed corpus.
include(ExternalProject)
find_program(TAVRIX_CLANGXX clang++ REQUIRED)
set(TAVRIX_FUZZ_BUILD_DIR ${CMAKE_BINARY_DIR}/fuzz)

# tavrix_add_fuzzer(<name> <Fuzz folder with its CMakeLists.txt, corpus/ and maybe a dictionary> <binary> <runs>
#                   [further libFuzzer options])
function(tavrix_add_fuzzer name project_dir binary runs)
  set(executable ${TAVRIX_FUZZ_BUILD_DIR}/build/${binary})
  set_property(GLOBAL APPEND PROPERTY TAVRIX_FUZZ_DIRS ${project_dir})
  set_property(GLOBAL APPEND PROPERTY TAVRIX_FUZZ_EXECUTABLES ${executable})
  set(run_dir ${TAVRIX_FUZZ_BUILD_DIR}/${name})
  file(MAKE_DIRECTORY ${run_dir}/corpus)
  # A "dictionary" file beside the corpus gives libFuzzer tokens it would rarely find alone.
  set(dictionary "")
  if(EXISTS ${project_dir}/dictionary)
    set(dictionary -dict=${project_dir}/dictionary)
  endif()
  add_test(NAME ${name}
    COMMAND ${executable} -runs=${runs} -timeout=10 -print_final_stats=1 ${dictionary} ${ARGN}
      -artifact_prefix=${run_dir}/ ${run_dir}/corpus ${project_dir}/corpus)
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

# tavrix_build_fuzzers(): the one external project of every fuzzer added above.
function(tavrix_build_fuzzers)
  get_property(folders GLOBAL PROPERTY TAVRIX_FUZZ_DIRS)
  get_property(executables GLOBAL PROPERTY TAVRIX_FUZZ_EXECUTABLES)
  list(REMOVE_DUPLICATES folders)
  string(REPLACE ";" "|" folders "${folders}")
  ExternalProject_Add(fuzzers
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/Support/fuzz
    BINARY_DIR ${TAVRIX_FUZZ_BUILD_DIR}/build
    LIST_SEPARATOR |
    CMAKE_ARGS
      -DCMAKE_CXX_COMPILER=${TAVRIX_CLANGXX}
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
      -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
      -DTAVRIX_SOURCE_DIR=${CMAKE_SOURCE_DIR}
      -DTAVRIX_WERROR=${TAVRIX_WERROR}
      -DTAVRIX_FUZZ_DIRS=${folders}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${executables}
    INSTALL_COMMAND "")
endfunction()
