# The build's assets folder: the repo's assets plus the fonts from the distribution's packages.
set(WOBBLE_ASSETS_OUT ${CMAKE_BINARY_DIR}/assets)
file(MAKE_DIRECTORY ${WOBBLE_ASSETS_OUT}/fonts)

# The fallback chain: Latin, Greek and Cyrillic; Thai; Japanese, Korean and Chinese (one collection,
# the regional face picked by language).
set(WOBBLE_FONT_FILES
  /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf
  /usr/share/fonts/truetype/noto/NotoSans-Bold.ttf
  /usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf
  /usr/share/fonts/truetype/noto/NotoSansThai-Bold.ttf
  /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
  /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc)
foreach(font IN LISTS WOBBLE_FONT_FILES)
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "Missing font ${font}: install fonts-noto-core and fonts-noto-cjk (scripts/play and scripts/test do)")
  endif()
endforeach()
file(COPY ${WOBBLE_FONT_FILES} DESTINATION ${WOBBLE_ASSETS_OUT}/fonts)

file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/assets/*)
# Sound recipes and notes become sounds in the build; the game ships the sounds only.
list(FILTER asset_files EXCLUDE REGEX "(\\.recipe|README\\.md)$")
set(asset_outputs)
foreach(rel IN LISTS asset_files)
  add_custom_command(OUTPUT ${WOBBLE_ASSETS_OUT}/${rel}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/assets/${rel} ${WOBBLE_ASSETS_OUT}/${rel}
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/${rel})
  list(APPEND asset_outputs ${WOBBLE_ASSETS_OUT}/${rel})
endforeach()
add_custom_target(wobble_assets ALL DEPENDS ${asset_outputs})
