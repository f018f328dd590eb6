# Expanding a node of 10,000 children in the tree list, against psql's statements for the same
# children and has-children queries.
oxa_add_bench(bench_treeview TreeviewBench.cpp LIBS oxa_search oxa_foundation PkgConfig::LIBPQ)
