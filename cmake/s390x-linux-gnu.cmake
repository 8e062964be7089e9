# Cross build for s390x (big-endian) with Debian's cross compiler; the libraries come from the
# s390x packages unpacked into TAVLEKALK_SYSROOT (scripts/big-endian-check.sh), as the mirror's
# s390x C library need not match this machine's for multiarch. The programs run under
# qemu-s390x.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
set(root $ENV{TAVLEKALK_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${root} /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(libraries "${root}/usr/lib/s390x-linux-gnu ${root}/lib/s390x-linux-gnu")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${root}/usr/include -isystem ${root}/usr/include/s390x-linux-gnu")
set(CMAKE_C_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT}")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-L${root}/usr/lib/s390x-linux-gnu -L${root}/lib/s390x-linux-gnu -Wl,-rpath-link,${root}/usr/lib/s390x-linux-gnu:${root}/lib/s390x-linux-gnu")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x;-L;/usr/s390x-linux-gnu;-E;LD_LIBRARY_PATH=${root}/usr/lib/s390x-linux-gnu:${root}/lib/s390x-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} ${root}/usr/lib/s390x-linux-gnu/pkgconfig:${root}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${root})
