# Build-time settings. The backend address and key are empty by default: with
# either empty the plug-in makes no network request at all.
set(LANTERNMOTH_BACKEND_URL "" CACHE STRING "Base address of the maker's backend (https://, or http:// on loopback)")
set(LANTERNMOTH_BACKEND_KEY "" CACHE STRING "API key sent to the backend")
set(LANTERNMOTH_TRUSTED_DOWNLOAD_DOMAIN "greyfernhall.com" CACHE STRING "Domain that update download links must belong to")
set(LANTERNMOTH_SUPPORT_ADDRESS "support@greyfernhall.com" CACHE STRING "Support e-mail address")
set(LANTERNMOTH_MANUAL_URL "https://greyfernhall.com/lanternmoth/manual" CACHE STRING "Manual link")
set(LANTERNMOTH_WEBSITE_URL "https://greyfernhall.com" CACHE STRING "Web-site link")

set(LANTERNMOTH_SETTINGS_DEFINITIONS
    "LANTERNMOTH_BACKEND_URL=\"${LANTERNMOTH_BACKEND_URL}\""
    "LANTERNMOTH_BACKEND_KEY=\"${LANTERNMOTH_BACKEND_KEY}\""
    "LANTERNMOTH_TRUSTED_DOWNLOAD_DOMAIN=\"${LANTERNMOTH_TRUSTED_DOWNLOAD_DOMAIN}\""
    "LANTERNMOTH_SUPPORT_ADDRESS=\"${LANTERNMOTH_SUPPORT_ADDRESS}\""
    "LANTERNMOTH_MANUAL_URL=\"${LANTERNMOTH_MANUAL_URL}\""
    "LANTERNMOTH_WEBSITE_URL=\"${LANTERNMOTH_WEBSITE_URL}\"")
