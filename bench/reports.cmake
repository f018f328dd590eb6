# A report of the search window on 1,000 photo cards to its XHTML, against psql's statements for
# the same report routine and transform.
oxa_add_bench(bench_report ReportBench.cpp LIBS oxa_search oxa_foundation PkgConfig::LIBPQ)
