# cmake -DOBJCOPY=objcopy -DPROGRAM=<linked program> -DSHIPPED=<shipped program> -P SplitDebug.cmake
#
# Writes SHIPPED without any debug information or symbol table and
# SHIPPED.debug with the debug information of PROGRAM; SHIPPED's debug link
# names SHIPPED.debug, so a debugger finds it when both lie in one folder.
# The build's monitoring_shipped target and scripts/release both use this
# one recipe.
foreach(var OBJCOPY PROGRAM SHIPPED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "SplitDebug.cmake needs -D${var}=...")
  endif()
endforeach()
get_filename_component(shipped_dir "${SHIPPED}" DIRECTORY)
file(MAKE_DIRECTORY "${shipped_dir}")
execute_process(COMMAND "${OBJCOPY}" --only-keep-debug "${PROGRAM}" "${SHIPPED}.debug" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${OBJCOPY}" --strip-all "--add-gnu-debuglink=${SHIPPED}.debug" "${PROGRAM}" "${SHIPPED}"
  COMMAND_ERROR_IS_FATAL ANY)
