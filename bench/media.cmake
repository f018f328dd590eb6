# One 20 MB picture file uploaded through the media server, against psql's \lo_import of the same
# bytes.
oxa_add_bench(bench_media_upload MediaUploadBench.cpp LIBS oxa_viewers_media oxa_foundation)
