# target_sources(vaxoconflib PRIVATE ...)
