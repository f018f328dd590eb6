# Opening a saved list of 100,000 photo cards in a list window, against psql's statements for the
# statement the window ran.
oxa_add_bench(bench_lists ListsBench.cpp LIBS oxa_shell oxa_search oxa_foundation PkgConfig::LIBPQ)
