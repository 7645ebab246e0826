# Writes INPUT as the body of tintwell::liveScript() in OUTPUT.
file(READ ${INPUT} text)
string(FIND "${text}" ")tintwell_js\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} holds the raw string's closing delimiter")
endif()
file(WRITE ${OUTPUT}.new
"// Made from live/live.js at build time; edit that file.
#include \"live/live_script.h\"

namespace tintwell {

std::string_view liveScript()
{
    static constexpr std::string_view text = R\"tintwell_js(${text})tintwell_js\";
    return text;
}

} // namespace tintwell
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
