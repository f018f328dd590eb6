oxa_add_bench(bench_dataset DataSetBench.cpp LIBS PkgConfig::LIBPQ)
