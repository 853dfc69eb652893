# target_sources(vaxcommon PRIVATE ...)
