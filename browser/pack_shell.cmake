# Fills the page's shell with its scripts and the soundtrack (base64), for emcc's --shell-file.
#   cmake -DSHELL=... -DPAGE_JS=... -DSHA256_JS=... -DSOUNDTRACK=...base64 -DOUT=... -P pack_shell.cmake
file(READ ${SHELL} shell)
file(READ ${PAGE_JS} page_js)
file(READ ${SHA256_JS} sha256_js)
file(READ ${SOUNDTRACK} soundtrack)
string(STRIP "${soundtrack}" soundtrack)
string(REPLACE "@VANTREL_SOUNDTRACK_BASE64@" "${soundtrack}" shell "${shell}")
string(REPLACE "@VANTREL_SHA256_JS@" "${sha256_js}" shell "${shell}")
string(REPLACE "@VANTREL_PAGE_JS@" "${page_js}" shell "${shell}")
file(WRITE ${OUT} "${shell}")
