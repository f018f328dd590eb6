# The test command's build: AddressSanitizer (with its leak checker) and
# UndefinedBehaviorSanitizer, so that a use after free, an overflow, a leak or undefined behaviour
# fails the test that meets it instead of passing by luck. The run command and the benchmarks stay
# optimised builds without it.
#
# Instrumenting every layer doubles the build and slows every test, which a two-core machine cannot
# afford within its time; by default only the database layer (platform) and the foundation, which
# every other layer stands on, are instrumented, with their tests. Every program links the
# sanitizers' run-time all the same, so the instrumented libraries are checked wherever they run.
# OXA_SANITIZE_LAYERS=ALL instruments everything.
option(OXA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(OXA_SANITIZE_LAYERS "platform;foundation" CACHE STRING
    "Layers whose code and tests the sanitized build instruments, or ALL")
set(OXA_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

if(OXA_SANITIZE)
  add_link_options(${OXA_SANITIZE_FLAGS})
endif()

# oxa_sanitize_layer(layer): instruments the targets this folder and the folders below it define,
# when the layer is one the build instruments.
macro(oxa_sanitize_layer layer)
  if(OXA_SANITIZE AND ("${layer}" IN_LIST OXA_SANITIZE_LAYERS OR "ALL" IN_LIST OXA_SANITIZE_LAYERS))
    add_compile_options(${OXA_SANITIZE_FLAGS})
  endif()
endmacro()
