# Phone builds only: the settings a phone build is made with. Ad unit ids and the store's verification
# keys are given to the build (Gradle passes its properties on, an iOS build takes -D...), never written
# into the repo; a phone build without them stops here and names what is missing.

set(WOBBLE_AD_UNIT_BANNER "" CACHE STRING "Ad unit id of the banner")
set(WOBBLE_AD_UNIT_INTERSTITIAL "" CACHE STRING "Ad unit id of the interstitial")
set(WOBBLE_AD_UNIT_REWARDED "" CACHE STRING "Ad unit id of the rewarded ad")
set(WOBBLE_AD_UNIT_OPENING "" CACHE STRING "Ad unit id of the app-open ad")
# Android: the app's public key from the Play Console (base64, X.509), which signs every purchase.
set(WOBBLE_PLAY_LICENSE_KEY "" CACHE STRING "Google Play licence key (base64) that purchases are checked with")
# iOS: Apple's root certificate (DER), which the App Store receipt's signature chains up to.
set(WOBBLE_APPLE_ROOT_CERT "" CACHE FILEPATH "Apple Inc. root certificate (.cer, DER) receipts are checked with")
# The game's web service (time, coupons, the cross-promotion list) as the phone reaches it: https.
set(WOBBLE_PHONE_SERVICE_URL "" CACHE STRING "Base URL of wobble-service for phone builds (https://...)")
# iOS: the ad SDK's application id (Info.plist), the signing team and the folder of the vendors' frameworks.
set(WOBBLE_GAD_APPLICATION_ID "" CACHE STRING "iOS: Google Mobile Ads application id (GADApplicationIdentifier)")
set(WOBBLE_IOS_TEAM "" CACHE STRING "iOS: Apple development team id that signs the app")
set(WOBBLE_IOS_FRAMEWORKS "" CACHE PATH "iOS: folder with the vendors' .xcframework folders")
set(WOBBLE_IOS_FIREBASE_PLIST "" CACHE FILEPATH "iOS: GoogleService-Info.plist from the Firebase console (optional)")
# iOS: the PEM list of trusted certificates for libcurl, copied from a Debian machine's ca-certificates.
set(WOBBLE_CA_BUNDLE "/etc/ssl/certs/ca-certificates.crt" CACHE FILEPATH "iOS: ca-certificates.crt for libcurl")
set(WOBBLE_HOST_ASSETS "" CACHE PATH
  "The desktop build's assets folder (build/release/assets): fonts, sounds, videos and rasters made on the host")

set(missing)
foreach(setting WOBBLE_AD_UNIT_BANNER WOBBLE_AD_UNIT_INTERSTITIAL WOBBLE_AD_UNIT_REWARDED WOBBLE_AD_UNIT_OPENING)
  if(NOT ${setting})
    list(APPEND missing ${setting})
  endif()
endforeach()
if(ANDROID AND NOT WOBBLE_PLAY_LICENSE_KEY)
  list(APPEND missing WOBBLE_PLAY_LICENSE_KEY)
endif()
if(IOS)
  foreach(setting WOBBLE_GAD_APPLICATION_ID WOBBLE_IOS_TEAM WOBBLE_IOS_FRAMEWORKS)
    if(NOT ${setting})
      list(APPEND missing ${setting})
    endif()
  endforeach()
  foreach(setting WOBBLE_APPLE_ROOT_CERT WOBBLE_CA_BUNDLE)
    if(NOT EXISTS "${${setting}}")
      list(APPEND missing ${setting})
    endif()
  endforeach()
endif()
if(NOT WOBBLE_PHONE_SERVICE_URL MATCHES "^https://")
  list(APPEND missing WOBBLE_PHONE_SERVICE_URL)
endif()
if(NOT IS_DIRECTORY "${WOBBLE_HOST_ASSETS}/fonts" OR NOT IS_DIRECTORY "${WOBBLE_HOST_ASSETS}/Sounds")
  list(APPEND missing WOBBLE_HOST_ASSETS)
endif()
if(missing)
  message(FATAL_ERROR "Phone build: set ${missing} (README, \"Phone builds\")")
endif()

set_property(SOURCE ${CMAKE_SOURCE_DIR}/monetisation/AdMobManager.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "WOBBLE_AD_UNIT_BANNER=\"${WOBBLE_AD_UNIT_BANNER}\""
  "WOBBLE_AD_UNIT_INTERSTITIAL=\"${WOBBLE_AD_UNIT_INTERSTITIAL}\""
  "WOBBLE_AD_UNIT_REWARDED=\"${WOBBLE_AD_UNIT_REWARDED}\""
  "WOBBLE_AD_UNIT_OPENING=\"${WOBBLE_AD_UNIT_OPENING}\"")
# A phone checks the platform store's signature; the desktop store's key has no business in it.
set_source_files_properties(${CMAKE_SOURCE_DIR}/monetisation/ReceiptVerifier.cpp PROPERTIES
  COMPILE_DEFINITIONS "WOBBLE_STORE_RECEIPT_KEY=\"\"")
