# The test command's build: AddressSanitizer (with its leak checker) and
# UndefinedBehaviorSanitizer, so that a use after free, an overflow, a leak or undefined behaviour
# fails the test that meets it instead of passing by luck. The run command and the benchmarks stay
# optimised builds without it.
#
# Every layer is instrumented, with its tests: the faults that matter meet the search windows, the
# shell, the viewers and the archive as often as the database layer, and code that manages its own
# memory (the tree list's node chunks) marks freed memory for the checker only where it is itself
# compiled with it. What keeps such a build within a two-core machine's time is compiling it at
# -O1 with line tables only (below). OXA_SANITIZE_LAYERS names fewer layers for a quicker local
# build; every program links the sanitizers' run-time all the same, so the instrumented libraries
# are checked wherever they run.
#
# OXA_SANITIZE_THREAD builds with ThreadSanitizer instead (scripts/tsan.sh, a build folder of its
# own): the worker threads of the database layer and the foundation (reading connections, listeners,
# background opens and jobs) meet the main thread there, and a race shows only now and then, if at
# all, in an ordinary run. The two cannot share one build: their run-times exclude each other.
option(OXA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(OXA_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
set(OXA_SANITIZE_LAYERS "ALL" CACHE STRING
    "Layers whose code and tests the sanitized build instruments, or ALL")
if(OXA_SANITIZE AND OXA_SANITIZE_THREAD)
  message(FATAL_ERROR "OXA_SANITIZE and OXA_SANITIZE_THREAD need build folders of their own")
endif()
if(OXA_SANITIZE_THREAD)
  set(OXA_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  set(OXA_SANITIZE_TEST_FLAGS ${OXA_SANITIZE_FLAGS})
else()
  # -O1 and line tables only: the sanitizers check the same accesses at -O1 as at -O2, and a
  # report's stack still names file and line, while the optimiser and the full debug information
  # are most of what an instrumented object costs to compile.
  set(_oxa_checks -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  set(OXA_SANITIZE_FLAGS ${_oxa_checks} -O1 -g1)
  # The tests' own files are nearly half of what the build compiles, in long test bodies that the
  # optimiser takes a third of the time over, and they only drive the code under test: they are
  # instrumented alike but not optimised.
  set(OXA_SANITIZE_TEST_FLAGS ${_oxa_checks} -O0 -g1)
endif()
# Whether the build instruments anything, with either kind.
if(OXA_SANITIZE OR OXA_SANITIZE_THREAD)
  set(OXA_SANITIZING ON)
else()
  set(OXA_SANITIZING OFF)
endif()

if(OXA_SANITIZING)
  add_link_options(${OXA_SANITIZE_FLAGS})
endif()

# oxa_sanitize_layer(layer): instruments the targets this folder and the folders below it define,
# when the layer is one the build instruments.
# Under tests/ the tests' flags apply (OXA_TESTS_FOLDER, set there).
macro(oxa_sanitize_layer layer)
  if(OXA_SANITIZING AND ("${layer}" IN_LIST OXA_SANITIZE_LAYERS OR "ALL" IN_LIST OXA_SANITIZE_LAYERS))
    if(OXA_TESTS_FOLDER)
      add_compile_options(${OXA_SANITIZE_TEST_FLAGS})
    else()
      add_compile_options(${OXA_SANITIZE_FLAGS})
    endif()
  endif()
endmacro()
