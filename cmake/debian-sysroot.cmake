# Cross build with Debian's cross compiler for TAVLEKALK_TRIPLET (s390x-linux-gnu,
# powerpc64le-linux-gnu, arm-linux-gnueabihf); the libraries come from that architecture's
# packages unpacked into TAVLEKALK_SYSROOT (scripts/qemu-check.sh), as the mirror's C library
# for it need not match this machine's, which multiarch would need. The programs run under
# TAVLEKALK_QEMU with the cross compiler's C library.
set(triplet $ENV{TAVLEKALK_TRIPLET})
set(root $ENV{TAVLEKALK_SYSROOT})
string(REGEX REPLACE "-.*" "" processor "${triplet}")
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${triplet})
set(CMAKE_FIND_ROOT_PATH ${root} /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(libraries ${root}/usr/lib/${triplet}:${root}/lib/${triplet})
set(CMAKE_CXX_FLAGS_INIT "-isystem ${root}/usr/include -isystem ${root}/usr/include/${triplet}")
set(CMAKE_C_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT}")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-L${root}/usr/lib/${triplet} -L${root}/lib/${triplet} -Wl,-rpath-link,${libraries}")
set(CMAKE_CROSSCOMPILING_EMULATOR $ENV{TAVLEKALK_QEMU};-L;/usr/${triplet};-E;LD_LIBRARY_PATH=${libraries})
set(ENV{PKG_CONFIG_LIBDIR} ${root}/usr/lib/${triplet}/pkgconfig:${root}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${root})
