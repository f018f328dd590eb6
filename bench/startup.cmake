# The program's start-up against psql sending the statements that load the same model.
oxa_add_bench(bench_startup StartupBench.cpp LIBS oxa_shell)
add_dependencies(bench_startup oxa)
target_compile_definitions(bench_startup PRIVATE OXA_BENCH_PROGRAM="$<TARGET_FILE:oxa>")
