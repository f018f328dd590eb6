# The search-and-browse window's search to its first rows on the photo cards, against psql's
# statements for the statement it ran.
oxa_add_bench(bench_browse_window BrowseWindowBench.cpp LIBS oxa_search oxa_foundation PkgConfig::LIBPQ)
