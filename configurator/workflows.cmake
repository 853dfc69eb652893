# Settings-group engine, groups, workflows, configuration file, clock,
# profile and conflict check.
target_sources(vaxoconflib PRIVATE
  groupengine.h groupengine.cpp
  groups/groupc.h groups/groupc.cpp
  groups/groupmx.h groups/groupmx.cpp
  clockgroup.h clockgroup.cpp
  conflict.h conflict.cpp
  configfile.h configfile.cpp
  profile.h profile.cpp
  workflows.h workflows.cpp
  workflowcommands.h
)
