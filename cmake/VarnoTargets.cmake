# Helpers that keep every component's CMakeLists short and alike.

# What every test program is built with.
function(varno_test_program_settings name)
  # The tests' own sources build without UBSan, the code they test with it: UBSan costs a quarter of the compile
  # time of a test file, whose checks would fall on the test's own code.
  if(VARNO_SANITIZE MATCHES "undefined")
    target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
  endif()
  # The owner check's test seam comes first, so that it stands in for the system bus wherever a test program asks.
  target_link_libraries(${name} PRIVATE varno_owner_check_bus_for_tests varno_test_program_start varno_test_support
    Boost::headers GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    VARNO_SHARED_DIR="${VARNO_SHARED_DIR}"
    VARNO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VARNO_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VARNO_PYTHON="${VARNO_PYTHON}")
endfunction()

if(VARNO_TESTS)
  # What every test program does before its first case, compiled once and linked into each.
  add_library(varno_test_program_start OBJECT ${CMAKE_SOURCE_DIR}/tests/support/test_program_start.cpp)
  target_link_libraries(varno_test_program_start PUBLIC varno_platform_system)

  # The header every test program reads first, precompiled once: GoogleTest, the Asio coroutine headers and the
  # standard library took a third of a test file's compile time, read again for each of several hundred files.
  # It is made by a program of its own that has every test program's settings and no case, since a precompiled
  # header serves only files built with the settings it was made with.
  add_executable(varno_test_pch ${CMAKE_SOURCE_DIR}/tests/support/test_program_start.cpp)
  varno_test_program_settings(varno_test_pch)
  target_precompile_headers(varno_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/test_pch.h)
endif()

# Whether `target` links a Qt library, itself or through the libraries it links.
function(varno_links_qt target out)
  set(todo ${target})
  set(seen)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    if(t MATCHES "^Qt6::")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(type ${t} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${t} LINK_LIBRARIES)
      if(own)
        list(APPEND links ${own})
      endif()
    endif()
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(l ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      list(APPEND todo ${l})
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Runs once every folder has made its targets. Qt compiles the programs that use it as position-independent code
# of both kinds, with which the shared header, made for the others, cannot be used; those build without it.
function(varno_use_test_pch)
  get_property(programs GLOBAL PROPERTY VARNO_TEST_PROGRAMS)
  foreach(name ${programs})
    varno_links_qt(${name} qt)
    if(NOT qt)
      set_property(TARGET ${name} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM varno_test_pch)
      add_dependencies(${name} varno_test_pch)
    endif()
  endforeach()
endfunction()
if(VARNO_TESTS)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL varno_use_test_pch)
endif()

# varno_test(NAME [CONCURRENCY] [PROCESS_PER_CASE] [COST <seconds>] SOURCES <files> LIBS <targets> [LABELS <labels>])
# One GoogleTest program, run as one CTest test of the program's name labelled with its component, the folder it
# lives in (core/<component>/..., bridge/<component>/..., server/<component>/..., tests/<component>/..., else the top
# folder), so that `-L session` runs every test under core/session; a part of a component in a folder of its own
# adds that folder's name (bridge/api/files: `api` and `files`). CONCURRENCY adds the label `concurrency`, for
# programs that share state between threads; `make tsan` runs those. LABELS names the features of tests that
# drive several components from outside them, as the two-process tests do. The helpers in tests/support (hex
# text, running a peer program) are on its include path and linked in, and tests/support/test_program_start.cpp
# sets the program up before its first case.
# A sanitized program takes about half a second of processor time to start and to check for leaks at its end,
# which a thousand cases each in a process of their own turn into most of the suite's time; all of a program's
# cases run in one process. PROCESS_PER_CASE is for programs whose cases leave state in their process that a later
# case must not meet: each case becomes a CTest test of its own, `Suite.Case`.
# COST is about how many seconds the program takes on two busy cores. CTest starts the dearest tests first only once
# it has timed them; in a fresh build folder, as on the CI machine, it would otherwise start the long ones, declared
# last, at the end and leave one core idle while the last of them runs alone.
function(varno_test name)
  cmake_parse_arguments(T "CONCURRENCY;PROCESS_PER_CASE" "COST" "SOURCES;LIBS;LABELS" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "varno_test(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS}; the label comes from the folder")
  endif()
  if(T_COST AND T_PROCESS_PER_CASE)
    message(FATAL_ERROR "varno_test(${name}): COST is for a program run as one test")
  endif()
  if(NOT VARNO_TESTS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  varno_test_program_settings(${name})
  set_property(GLOBAL APPEND PROPERTY VARNO_TEST_PROGRAMS ${name})
  if(VARNO_SANITIZE MATCHES "thread")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/tsan_suppressions.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" ";" parts "${folder}")
  list(GET parts 0 T_LABEL)
  list(LENGTH parts depth)
  if(depth GREATER 1 AND T_LABEL MATCHES "^(core|bridge|server|tests)$")
    list(GET parts 1 T_LABEL)
    if(depth GREATER 2)
      list(GET parts 2 part)
      string(REPLACE "_" "-" part "${part}")
      list(APPEND T_LABEL ${part})
    endif()
  endif()
  list(APPEND T_LABEL ${T_LABELS})
  if(T_CONCURRENCY)
    list(APPEND T_LABEL concurrency)
  endif()
  if(NOT T_PROCESS_PER_CASE)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    if(T_COST)
      set_tests_properties(${name} PROPERTIES COST ${T_COST})
    endif()
    return()
  endif()
  # The tests are listed when the program is built, in parallel with the rest of the build, rather than one
  # program after the other when ctest starts.
  gtest_discover_tests(${name} DISCOVERY_MODE POST_BUILD DISCOVERY_TIMEOUT 120 TEST_LIST ${name}_TESTS)
  # The labels are set by a script of their own that CTest runs after the discovery: the discovery's PROPERTIES
  # would split a list of labels into separate properties.
  set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${label_script}"
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABEL}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
endfunction()

# varno_compile_alone(<files>): files that stay out of their library's unity groups (CMAKE_UNITY_BUILD) and compile
# one by one, because a file-local name of theirs is also one of a file beside them. Called in the folder that
# adds the files.
function(varno_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# varno_fuzz(NAME SOURCES <files> LIBS <targets>): a libFuzzer program in the fuzz build. The test build makes the
# same target with a driver of its own in place of libFuzzer's main, run as a test of the folder's label that
# replays the seed inputs in seeds/NAME beside the target's file: every test run compiles each target under the
# sanitizers and runs its corpus, and the long runs stay with `make fuzz`, which starts from those seeds.
function(varno_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(VARNO_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  elseif(VARNO_TESTS)
    add_executable(${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_seeds.cpp)
    add_test(NAME ${name} COMMAND ${name} ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${name})
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
  else()
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  # A target's few files compile one by one, so that each shows that it includes what it uses.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
endfunction()

# varno_bench(NAME SOURCES <files> LIBS <targets>): a Google Benchmark program, built only in the bench build.
function(varno_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VARNO_BENCH)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  # As a test program's, a benchmark's files give their file-local helpers the same names: one by one.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
endfunction()

# varno_calllayer_bindings(TARGET): an OBJECT library whose files bind bodies of API functions (the signatures
# are in api_bodies.h, generated from bridge/calllayer/api.table). libvarno_bridge.so links the objects of every
# such library, and their bodies replace the ones that answer "not available".
function(varno_calllayer_bindings target)
  set_property(GLOBAL APPEND PROPERTY VARNO_CALLLAYER_BINDINGS ${target})
endfunction()

# Links every registered binding library into `library`; runs at the end of the configuration, once every
# folder has registered its own.
function(varno_link_calllayer_bindings library)
  get_property(bindings GLOBAL PROPERTY VARNO_CALLLAYER_BINDINGS)
  target_link_libraries(${library} PRIVATE ${bindings})
endfunction()
