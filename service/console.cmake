# target_sources(vaxol22lib PRIVATE ...)
