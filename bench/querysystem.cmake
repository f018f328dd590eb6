# Building the SQL of a search over a five-level node tree.
oxa_add_bench(bench_querysystem QueryBuilderBench.cpp LIBS oxa_search oxa_foundation)
