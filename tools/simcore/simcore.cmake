# Generic Modbus RTU slave and ring archives for the simulated controllers.
target_sources(simcore PRIVATE
  simcore/modbusslave.h simcore/modbusslave.cpp
  simcore/recordring.h simcore/recordring.cpp)
