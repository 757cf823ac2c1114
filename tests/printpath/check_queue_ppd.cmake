# Installs the filters and the PPD into a scratch root as CUPS would find
# them, and has cupstestppd check the PPD there (its filters included).
#   cmake -DBUILD_DIR=<build> -DROOT=<scratch> -P check_queue_ppd.cmake
file(REMOVE_RECURSE ${ROOT})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${ROOT}/usr --component inkband_filter
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "installing the filter component failed")
endif()
foreach(file usr/lib/cups/filter/rastertoinkband usr/lib/cups/filter/gstoinkband usr/lib/cups/filter/imagetoinkband
             usr/share/ppd/inkband/inkband.ppd)
  if(NOT EXISTS ${ROOT}/${file})
    message(FATAL_ERROR "not installed: /${file}")
  endif()
endforeach()
execute_process(COMMAND cupstestppd -R ${ROOT} ${ROOT}/usr/share/ppd/inkband/inkband.ppd
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cupstestppd refuses the PPD")
endif()
