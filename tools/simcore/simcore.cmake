# target_sources(simcore PRIVATE ...)
