# Installs the build into a fresh prefix and builds consumer.c against it
# twice, as another project would: once with the flags pkg-config gives, once
# through find_package(inkband); each program must link the soname and run.
#   cmake -DBUILD=<build dir> -DWORK=<scratch dir> -DLIBDIR=<lib dir> -DCC=<C compiler>
#         -DPKG_CONFIG=<pkg-config> -DGENERATOR=<generator> -P check_install.cmake
foreach(name BUILD WORK LIBDIR CC PKG_CONFIG GENERATOR)
  if(NOT ${name})
    message(FATAL_ERROR "check_install.cmake: ${name} is not set")
  endif()
endforeach()
set(source ${CMAKE_CURRENT_LIST_DIR})
# Installed under DESTDIR, so that files with absolute destinations land in
# the scratch folder too; both descriptions of the library find it relative
# to their own place.
set(prefix ${WORK}/root/inkband)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# The program must need the library by its soname, and run.
function(check_program what program)
  run("${what}: objdump" objdump -p ${program})
  if(NOT output MATCHES "NEEDED +libinkband\\.so\\.1\n")
    message(FATAL_ERROR "${what}: the program does not need libinkband.so.1:\n${output}")
  endif()
  run("${what}: running it" ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${LIBDIR} ${program})
  if(NOT output MATCHES "^a job of [0-9]+ bytes")
    message(FATAL_ERROR "${what}: the program said: ${output}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
run("cmake --install" ${CMAKE_COMMAND} -E env DESTDIR=${WORK}/root ${CMAKE_COMMAND} --install ${BUILD} --prefix /inkband)
foreach(file ${LIBDIR}/libinkband.so.1 ${LIBDIR}/libinkband.so include/inkband/output.h
             ${LIBDIR}/pkgconfig/inkband.pc ${LIBDIR}/cmake/inkband/inkbandConfig.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the install lacks ${file}")
  endif()
endforeach()

# pkg-config
run("pkg-config" ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig
    ${PKG_CONFIG} --cflags --libs inkband)
separate_arguments(flags UNIX_COMMAND "${output}")
run("building with pkg-config" ${CC} -std=c11 -Wall -Werror ${source}/consumer.c ${flags} -o ${WORK}/consumer-pkg-config)
check_program("pkg-config" ${WORK}/consumer-pkg-config)

# find_package
run("configuring with find_package" ${CMAKE_COMMAND} -S ${source} -B ${WORK}/consumer -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${CC} -DCMAKE_PREFIX_PATH=${prefix})
run("building with find_package" ${CMAKE_COMMAND} --build ${WORK}/consumer)
check_program("find_package" ${WORK}/consumer/consumer)
message(STATUS "installed into ${prefix}; both builds run")
