# Values fixed when the program is built. A packager sets them on the command line
# (-DZORVU_PRIMARY_API_BASE=... and so on); the defaults point at a development service
# on this machine and at placeholder sites that resolve nowhere.

set(ZORVU_PRIMARY_API_BASE "http://127.0.0.1:18080/" CACHE STRING "API base address of the primary service host")
set(ZORVU_FALLBACK_API_BASE "http://127.0.0.1:18081/" CACHE STRING "API base address of the fallback service host")
set(ZORVU_PRIMARY_STATIC_BASE "http://127.0.0.1:18080/static/" CACHE STRING "Static-file base address of the primary service host")
set(ZORVU_FALLBACK_STATIC_BASE "http://127.0.0.1:18081/static/" CACHE STRING "Static-file base address of the fallback service host")

set(ZORVU_HOME_PAGE_ADDRESS "https://www.zorvu.example/" CACHE STRING "The product's web site")
set(ZORVU_UPDATE_LOG_ADDRESS "https://www.zorvu.example/changelog/" CACHE STRING "The update-log page")
set(ZORVU_USER_GUIDE_ADDRESS "https://www.zorvu.example/doc/guide.html" CACHE STRING "The user guide")
set(ZORVU_QNA_COMMUNITY_ADDRESS "https://ask.zorvu.example/" CACHE STRING "The question-and-answer community site")
set(ZORVU_DEFAULT_AVATAR_ADDRESS "https://static-fallback.zorvu.example/av.jpg" CACHE STRING "The default avatar picture")
set(ZORVU_DOC_SITE_ADDRESS "https://docs.zorvu.example" CACHE STRING "The documentation web site")
set(ZORVU_TURTLE_ASIA_LOGON_HOST "logon-asia.realm.example" CACHE STRING "Logon host of the community realm's Asia server")
set(ZORVU_TURTLE_EUROPE_LOGON_HOST "logon-eu.realm.example" CACHE STRING "Logon host of the community realm's Europe server")
set(ZORVU_PRACTICE_REALM_LOGON_ADDRESS "practice-logon.zorvu.example" CACHE STRING "Logon address of the practice realm")
set(ZORVU_PRACTICE_REALM_REGISTRATION_ADDRESS "https://practice.zorvu.example/register" CACHE STRING "Registration site of the practice realm")
set(ZORVU_NAMPOWER_PROJECT_ADDRESS "https://code.example/nampower" CACHE STRING "Project page of nampower")
set(ZORVU_SUPERWOW_PROJECT_ADDRESS "https://code.example/superwow" CACHE STRING "Project page of SuperWoW")
set(ZORVU_UNITXP_PROJECT_ADDRESS "https://code.example/unitxp" CACHE STRING "Project page of UnitXP")
set(ZORVU_OAUTH_AUTHORIZE_ADDRESS "https://sponsor.example/oauth2/authorize" CACHE STRING "Authorisation address of the browser sign-in")
set(ZORVU_OAUTH_CLIENT_ID "zorvu-dev" CACHE STRING "Client identifier of the browser sign-in")
set(ZORVU_CDN_DOMAIN "cdn-static.zorvu.example" CACHE STRING "Default content-delivery host of the static files")
set(ZORVU_CDN_DOMAIN_PUB "cdn-pub.zorvu.example" CACHE STRING "Default second content-delivery host")

# Shared with the tool programs, which check the signature with the same two values.
set(ZORVU_TOOL_SIGN_SEPARATOR "Zv7kQ2mRx9LpT4wB8nHc3YsD" CACHE STRING "Tool signature separator: 24 letters and digits")
set(ZORVU_TOOL_SIGN_FIXED_TEXT "Kx_Vorn.Tel!Quas+Mird=Pell~Hax@Zon:Brel*Fyr_Glim-Saq" CACHE STRING "Tool signature fixed text: 52 printable ASCII characters")
# Shared with the model modifier, which checks the account files' signatures with it.
set(ZORVU_MODEL_MODIFIER_ACCOUNT_CONSTANT "58203914" CACHE STRING "Model modifier account-file constant: 8 decimal digits")

foreach(var ZORVU_PRIMARY_API_BASE ZORVU_FALLBACK_API_BASE ZORVU_PRIMARY_STATIC_BASE ZORVU_FALLBACK_STATIC_BASE)
    if(NOT "${${var}}" MATCHES "^http://[^/?#]+/([^?#]*/)?$")
        message(FATAL_ERROR "${var} must be a plain http address ending with \"/\" (got \"${${var}}\")")
    endif()
endforeach()
if(ZORVU_TURTLE_ASIA_LOGON_HOST STREQUAL ZORVU_TURTLE_EUROPE_LOGON_HOST)
    message(FATAL_ERROR "The two community-realm logon hosts must differ")
endif()
if(NOT ZORVU_TOOL_SIGN_SEPARATOR MATCHES "^[A-Za-z0-9]+$")
    message(FATAL_ERROR "ZORVU_TOOL_SIGN_SEPARATOR must hold letters and digits only")
endif()
string(LENGTH "${ZORVU_TOOL_SIGN_SEPARATOR}" _zorvu_len)
if(NOT _zorvu_len EQUAL 24)
    message(FATAL_ERROR "ZORVU_TOOL_SIGN_SEPARATOR must be 24 characters long (is ${_zorvu_len})")
endif()
# No blank, quote, backslash, dollar or semicolon: the value travels through a compiler
# command line and CMake lists unharmed.
if(NOT ZORVU_TOOL_SIGN_FIXED_TEXT MATCHES "^[A-Za-z0-9!#%&'()*+,./:<=>?@^_`{|}~-]+$")
    message(FATAL_ERROR "ZORVU_TOOL_SIGN_FIXED_TEXT holds a character that is not allowed")
endif()
string(LENGTH "${ZORVU_TOOL_SIGN_FIXED_TEXT}" _zorvu_len)
if(NOT _zorvu_len EQUAL 52)
    message(FATAL_ERROR "ZORVU_TOOL_SIGN_FIXED_TEXT must be 52 characters long (is ${_zorvu_len})")
endif()
unset(_zorvu_len)
if(NOT ZORVU_MODEL_MODIFIER_ACCOUNT_CONSTANT MATCHES "^[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]$")
    message(FATAL_ERROR "ZORVU_MODEL_MODIFIER_ACCOUNT_CONSTANT must be 8 decimal digits (got \"${ZORVU_MODEL_MODIFIER_ACCOUNT_CONSTANT}\")")
endif()

# Compile definitions for the two files that read these values; only they rebuild when a
# value changes.
set(ZORVU_BUILT_IN_ADDRESS_DEFINITIONS
    ZORVU_PRIMARY_API_BASE="${ZORVU_PRIMARY_API_BASE}"
    ZORVU_FALLBACK_API_BASE="${ZORVU_FALLBACK_API_BASE}"
    ZORVU_PRIMARY_STATIC_BASE="${ZORVU_PRIMARY_STATIC_BASE}"
    ZORVU_FALLBACK_STATIC_BASE="${ZORVU_FALLBACK_STATIC_BASE}"
    ZORVU_HOME_PAGE_ADDRESS="${ZORVU_HOME_PAGE_ADDRESS}"
    ZORVU_UPDATE_LOG_ADDRESS="${ZORVU_UPDATE_LOG_ADDRESS}"
    ZORVU_USER_GUIDE_ADDRESS="${ZORVU_USER_GUIDE_ADDRESS}"
    ZORVU_QNA_COMMUNITY_ADDRESS="${ZORVU_QNA_COMMUNITY_ADDRESS}"
    ZORVU_DEFAULT_AVATAR_ADDRESS="${ZORVU_DEFAULT_AVATAR_ADDRESS}"
    ZORVU_DOC_SITE_ADDRESS="${ZORVU_DOC_SITE_ADDRESS}"
    ZORVU_TURTLE_ASIA_LOGON_HOST="${ZORVU_TURTLE_ASIA_LOGON_HOST}"
    ZORVU_TURTLE_EUROPE_LOGON_HOST="${ZORVU_TURTLE_EUROPE_LOGON_HOST}"
    ZORVU_PRACTICE_REALM_LOGON_ADDRESS="${ZORVU_PRACTICE_REALM_LOGON_ADDRESS}"
    ZORVU_PRACTICE_REALM_REGISTRATION_ADDRESS="${ZORVU_PRACTICE_REALM_REGISTRATION_ADDRESS}"
    ZORVU_NAMPOWER_PROJECT_ADDRESS="${ZORVU_NAMPOWER_PROJECT_ADDRESS}"
    ZORVU_SUPERWOW_PROJECT_ADDRESS="${ZORVU_SUPERWOW_PROJECT_ADDRESS}"
    ZORVU_UNITXP_PROJECT_ADDRESS="${ZORVU_UNITXP_PROJECT_ADDRESS}"
    ZORVU_OAUTH_AUTHORIZE_ADDRESS="${ZORVU_OAUTH_AUTHORIZE_ADDRESS}"
    ZORVU_OAUTH_CLIENT_ID="${ZORVU_OAUTH_CLIENT_ID}"
    ZORVU_CDN_DOMAIN="${ZORVU_CDN_DOMAIN}"
    ZORVU_CDN_DOMAIN_PUB="${ZORVU_CDN_DOMAIN_PUB}")
set(ZORVU_TOOL_SIGN_DEFINITIONS
    ZORVU_TOOL_SIGN_SEPARATOR="${ZORVU_TOOL_SIGN_SEPARATOR}"
    ZORVU_TOOL_SIGN_FIXED_TEXT="${ZORVU_TOOL_SIGN_FIXED_TEXT}")
set(ZORVU_MODEL_MODIFIER_DEFINITIONS
    ZORVU_MODEL_MODIFIER_ACCOUNT_CONSTANT="${ZORVU_MODEL_MODIFIER_ACCOUNT_CONSTANT}")
