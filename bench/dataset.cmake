oxa_add_bench(bench_dataset DataSetBench.cpp LIBS PkgConfig::LIBPQ)
oxa_add_bench(bench_concurrent_edit ConcurrentEditBench.cpp LIBS PkgConfig::LIBPQ)
