# The iOS build's toolchain settings, for CMake's own iOS support with the Xcode generator:
#   cmake -S . -B build/ios -G Xcode -DCMAKE_TOOLCHAIN_FILE=ios/Toolchain.cmake -D...   (README, "Phone builds")
set(CMAKE_SYSTEM_NAME iOS)
set(CMAKE_OSX_DEPLOYMENT_TARGET 14.0 CACHE STRING "Oldest iOS the game runs on")
set(CMAKE_OSX_ARCHITECTURES arm64 CACHE STRING "Devices only; the simulator takes -DCMAKE_OSX_SYSROOT=iphonesimulator")
set(CMAKE_XCODE_ATTRIBUTE_ONLY_ACTIVE_ARCH NO)
set(CMAKE_XCODE_ATTRIBUTE_ENABLE_BITCODE NO)
set(CMAKE_XCODE_ATTRIBUTE_CODE_SIGN_STYLE Automatic)
set(CMAKE_XCODE_ATTRIBUTE_CODE_SIGN_IDENTITY "Apple Development")
# Libraries are looked for in the phone prefix (WOBBLE_PHONE_PREFIX), never on the Mac itself.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
