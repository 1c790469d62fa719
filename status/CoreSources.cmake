# The pure status sources (no windows.h), shared by the program build and the native
# fuzz build; paths are relative to this folder.
set(PWT_STATUS_CORE_SOURCES
  NotifyTable.cpp
  StatusEnvironment.cpp
  StatusTables.cpp
  ReplyDecoder.cpp
  StatusSearch.cpp
  StatusObject.cpp
  StatusTextsCore.cpp
  StatusFields.cpp
  StatusChannels.cpp
  DecodedStatusOf.cpp
  DecodedSupplies.cpp)
