# Writes INPUT as the text that tintwell::FUNCTION() returns, in OUTPUT.
file(READ ${INPUT} text)
string(FIND "${text}" ")tintwell_js\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} holds the raw string's closing delimiter")
endif()
get_filename_component(name ${INPUT} NAME)
file(WRITE ${OUTPUT}.new
"// Made from live/${name} at build time; edit that file.
#include \"live/live_script.h\"

namespace tintwell {

std::string_view ${FUNCTION}()
{
    static constexpr std::string_view text = R\"tintwell_js(${text})tintwell_js\";
    return text;
}

} // namespace tintwell
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
