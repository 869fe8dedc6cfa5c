# One test executable per folder under tests/ (tests/common is shared support).
# Files named *_gl_test.cpp need an OpenGL context: they go into a second
# executable of the folder, labelled "gl", so the rest can run anywhere.
find_package(GTest REQUIRED)

file(GLOB KRN_TEST_COMMON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/common/*.cpp)
# In one batch but for the source that includes Xlib, whose macros break the headers after it.
krn_unity_sources(KRN_TEST_COMMON_SOURCES krn_testcommon BATCH 16 SOURCES ${KRN_TEST_COMMON_SOURCES}
  ALONE ${CMAKE_SOURCE_DIR}/tests/common/X11TestSupport.cpp ${CMAKE_SOURCE_DIR}/tests/common/TestSupport.cpp)
add_library(krn_testcommon STATIC ${KRN_TEST_COMMON_SOURCES})
target_include_directories(krn_testcommon PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(krn_testcommon PUBLIC korrin_whole GTest::gtest GTest::gmock)
# The paths reach the tests through TestSupport's functions, not their compile lines: clones and
# worktrees at other paths then share the compiler cache's hits for every test batch.
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/common/TestSupport.cpp PROPERTIES
  COMPILE_DEFINITIONS "KRN_SOURCE_DIR=\"${CMAKE_SOURCE_DIR}\";KRN_TEST_DIR=\"${CMAKE_SOURCE_DIR}/tests\";KRN_PRELOAD_LIBRARY=\"$<TARGET_FILE:krn_keep_libraries_loaded>\"")

# Preloaded into the game the process tests start (see the source for why);
# built without sanitizers, as it is loaded ahead of their runtime.
add_library(krn_keep_libraries_loaded SHARED ${CMAKE_SOURCE_DIR}/tests/preload/KeepLibrariesLoaded.c)
target_compile_options(krn_keep_libraries_loaded PRIVATE -fno-sanitize=all)
target_link_options(krn_keep_libraries_loaded PRIVATE -fno-sanitize=all)
add_dependencies(krn_testcommon krn_keep_libraries_loaded)

# The heap policy's test runs this program of its own (found beside the test executables): the
# policy is about the C library's allocator, which the sanitizers replace in the tests themselves.
add_executable(krn_heap_policy_probe ${CMAKE_SOURCE_DIR}/tests/memory/HeapPolicyProbe.cc
  ${CMAKE_SOURCE_DIR}/src/memory/HeapPolicy.cpp)
target_include_directories(krn_heap_policy_probe PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(krn_heap_policy_probe PRIVATE -fno-sanitize=all)
target_link_options(krn_heap_policy_probe PRIVATE -fno-sanitize=all)
add_dependencies(krn_testcommon krn_heap_policy_probe)

# ctest runs a test executable as one process, or as a few shards of it for the big ones,
# instead of one process per test: starting a sanitizer process costs more than most tests do.
# A test that needs a fresh process gets one from its fixture (common/OwnProcess.h), so every
# shard runs all of its tests. Failures still name the test and show its output.
# The shards run their tests shuffled (seed 1), so a test that leans on what an earlier one left
# behind fails, and fails again the same way. A GL executable runs once, as one shuffled process
# (see below).
function(krn_register_tests name sources labels)
  # A shard per four source files keeps every shard within a few seconds of CPU.
  list(LENGTH sources count)
  math(EXPR shards "(${count} + 3) / 4")
  # An executable whose few sources hold long tests names its shard count.
  if(DEFINED KRN_TEST_SHARDS_${name})
    set(shards ${KRN_TEST_SHARDS_${name}})
  endif()
  # The GL executables share a level, its physics world and the one random stream across their
  # tests: each runs once, as ONE process with its tests shuffled (seed 1, printed in the log), so
  # what a case leaves behind reaches every later case. A second run in another order, shard by
  # shard, doubled the GL tests' time and saw fewer neighbours than this one run does.
  if(labels STREQUAL "gl")
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    if(shards EQUAL 1)
      set(entry ${name})
    else()
      set(entry "${name}/${index}")
    endif()
    add_test(NAME ${entry} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties(${entry} PROPERTIES LABELS "${labels}" TIMEOUT 900
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};GTEST_SHUFFLE=1;GTEST_RANDOM_SEED=1")
  endforeach()
  # The longest GL process (the yards' cases, a few minutes on a CI core) starts first, so that it
  # is not the one left running alone at the end; ctest starts the costliest first.
  if(labels STREQUAL "gl")
    set(tests 0)
    foreach(src ${sources})
      file(STRINGS ${src} found REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
      list(LENGTH found n)
      math(EXPR tests "${tests} + ${n}")
    endforeach()
    # An executable of a few long table cases names its cost instead.
    if(DEFINED KRN_TEST_COST_${name})
      set(tests ${KRN_TEST_COST_${name}})
    endif()
    set_tests_properties(${name} PROPERTIES COST ${tests} TIMEOUT 1800)
  endif()
  # The unit order check: the whole executable as ONE process, shuffled with a fixed seed, so that
  # what a test leaves behind reaches every later test, not only those of its shard. gtest prints
  # the seed ("Randomizing tests' orders with a seed of 2"): the log alone reproduces a failure.
  # An executable of one shard is such a process already.
  if(labels STREQUAL "unit" AND shards GREATER 1)
    add_test(NAME "${name}/shuffled" COMMAND ${name} --gtest_shuffle --gtest_random_seed=2
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties("${name}/shuffled" PROPERTIES LABELS "${labels};order" TIMEOUT 900)
  endif()
endfunction()

# The test sources check the same memory accesses through the sanitizer's calls instead of inline
# code: the tests themselves are not where a process spends its time, and their batches compile in
# a tenth less CPU (they are most of a cold build). For the same reason they stay unoptimised where
# the libraries are built at -Og: optimising a test batch costs it a fifth to a half more CPU.
set(KRN_TEST_COMPILE_OPTIONS "")
if(KRN_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(KRN_TEST_COMPILE_OPTIONS --param=asan-instrumentation-with-call-threshold=0 -O0)
endif()
target_compile_options(krn_testcommon PRIVATE ${KRN_TEST_COMPILE_OPTIONS})

function(krn_add_test_exe name sources labels links)
  # A fixture of another folder that the executable's tests use (KRN_TEST_FIXTURES_<name>, paths
  # below tests/) is compiled in too: one that registers test components cannot go into the shared
  # support, which every executable links.
  set(compiled ${sources})
  foreach(fixture ${KRN_TEST_FIXTURES_${name}})
    list(APPEND compiled ${CMAKE_SOURCE_DIR}/tests/${fixture})
  endforeach()
  # Sixteen to a batch: every test batch first parses GoogleTest, the standard library and the
  # engine's headers, some seven seconds of CPU in the sanitizer build before its own code.
  krn_unity_sources(batched ${name} BATCH 16 SOURCES ${compiled})
  add_executable(${name} ${batched})
  target_compile_options(${name} PRIVATE ${KRN_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,krn_testcommon>" ${links})
  krn_register_tests(${name} "${sources}" "${labels}")
endfunction()

# test_fuzz replays every fuzz harness over its whole seed corpus from one source file.
set(KRN_TEST_SHARDS_test_fuzz 3)

# The levels' bounds and view cases are nine TEST lines but some 130 table cases, among them 63
# flights to the frames' edges. Counted by their lines they would start last and run alone at the
# end; they start right after the yards' cases.
set(KRN_TEST_COST_test_games_Tarnvale_levels_view_gl 100)
# The other level cases, key orders, uneven frames and rides through the game's frames among them,
# are the longest GL process (about twice the view's): started after the yards' they ran alone at
# the end for a minute on two cores; they start first. The engine's GL cases are three TEST lines
# of some 45 s: they start right after the view's instead of last.
set(KRN_TEST_COST_test_games_Tarnvale_levels_gl 300)
set(KRN_TEST_COST_test_Korrin_gl 90)

# The flow components' and the editor's level tests play levels on game flow's fixtures; the flow
# components also use the logic components' fixture, and the input's node targets the scene's. The
# game's yards and levels drive the editor with the editor tests' driver.
set(KRN_TEST_GAMEFLOW_FIXTURES gameflow/LevelFixture.cpp gameflow/FlowFixture.cpp)
set(KRN_TEST_FIXTURES_test_components_flow ${KRN_TEST_GAMEFLOW_FIXTURES} components/logic/LogicFixture.cpp)
set(KRN_TEST_FIXTURES_test_ui_korred ${KRN_TEST_GAMEFLOW_FIXTURES})
set(KRN_TEST_FIXTURES_test_input core/scene/SceneFixture.cpp)
set(KRN_TEST_FIXTURES_test_games_Tarnvale_yards_gl ui/korred/EditorDriver.cpp)
set(KRN_TEST_FIXTURES_test_games_Tarnvale_levels_gl ui/korred/EditorDriver.cpp)

file(GLOB_RECURSE KRN_ALL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
set(KRN_TEST_DIRS "")
foreach(src ${KRN_ALL_TEST_SOURCES})
  get_filename_component(dir ${src} DIRECTORY)
  list(APPEND KRN_TEST_DIRS ${dir})
endforeach()
list(REMOVE_DUPLICATES KRN_TEST_DIRS)
list(REMOVE_ITEM KRN_TEST_DIRS ${CMAKE_SOURCE_DIR}/tests/common)

foreach(dir ${KRN_TEST_DIRS})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
  string(REPLACE "/" "_" name "test_${rel}")
  if(rel MATCHES "^games")
    set(links tarnvale_whole)
  else()
    set(links korrin_whole)
  endif()
  file(GLOB plain CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(rel STREQUAL "componentsystem/linkguard")
    # The guard checks what a static link of the engine keeps, so it links static archives even when
    # everything else uses the shared libraries (one archive of all the engine's objects there),
    # and nothing that would bring the engine in twice.
    add_executable(${name} ${plain})
    target_link_libraries(${name} PRIVATE korrin_static_whole GTest::gtest_main)
    krn_register_tests(${name} "${plain}" "unit")
    continue()
  endif()
  file(GLOB gl CONFIGURE_DEPENDS ${dir}/*_gl_test.cpp)
  if(gl)
    list(REMOVE_ITEM plain ${gl})
    krn_add_test_exe(${name}_gl "${gl}" "gl" "${links}")
  endif()
  if(plain)
    krn_add_test_exe(${name} "${plain}" "unit" "${links}")
  endif()
endforeach()

# The fuzz harnesses, replayed on the kept inputs of every fault they found.
if(TARGET test_fuzz)
  file(GLOB KRN_FUZZ_HARNESS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/harnesses/*.cpp)
  target_sources(test_fuzz PRIVATE ${KRN_FUZZ_HARNESS_SOURCES})
  target_include_directories(test_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
  target_link_libraries(test_fuzz PRIVATE tarnvale_whole)
endif()

# A call from the kernel upwards fails to link. A scratch kernel source is built as the kernel is:
# into a shared library linked to the kernel, with the link options of the kernel library's own
# target, so the check links as the layer libraries do (without --no-undefined the call would link
# and the check fail). Calling an action it must fail on that action; calling the kernel only it
# must link. The static build links no layer on its own and has no such check.
if(KRN_SHARED_LIBS)
  foreach(kind up kernel)
    add_library(krn_linkcheck_${kind} SHARED EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/linkcheck/KernelCallsUp.cc)
    target_link_libraries(krn_linkcheck_${kind} PRIVATE krn_kernel)
    target_link_options(krn_linkcheck_${kind} PRIVATE $<TARGET_PROPERTY:krn_kernel,LINK_OPTIONS>)
    add_test(NAME layers_link_kernel_calls_${kind}
             COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target krn_linkcheck_${kind})
    # The tree is built before its tests run, so only the scratch library links: the other tests
    # run beside it, but never two builds in one tree at once.
    set_tests_properties(layers_link_kernel_calls_${kind} PROPERTIES LABELS unit RESOURCE_LOCK krn_build_tree)
  endforeach()
  target_compile_definitions(krn_linkcheck_up PRIVATE KRN_CALL_ACTION)
  set_tests_properties(layers_link_kernel_calls_up PROPERTIES
    PASS_REGULAR_EXPRESSION "undefined (reference to|symbol:) .?KRN::Actions::resolveRenderer")
endif()
