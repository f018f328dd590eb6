# Loading the metadata model of a generated application against psql's statements for its rows.
oxa_add_bench(bench_metadata MetaDataLoadBench.cpp LIBS oxa_foundation PkgConfig::LIBPQ)
