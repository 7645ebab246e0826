#include "live/microhttpd.h"

#include <dlfcn.h>
#include <mutex>

namespace tintwell {
namespace {

struct Loaded {
    Microhttpd functions{};
    std::string why; // empty when loaded
};

template <typename Function>
bool find(void* library, const char* name, Function& function, std::string& why)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function)
        why = std::string("libmicrohttpd has no ") + name;
    return function != nullptr;
}

Loaded load()
{
    Loaded loaded;
    // Never closed: the server's threads run its code until the program ends.
    void* library = ::dlopen(TINTWELL_MICROHTTPD_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = ::dlerror();
        loaded.why = std::string("libmicrohttpd cannot be loaded: ") + (error ? error : TINTWELL_MICROHTTPD_SONAME);
        return loaded;
    }
    Microhttpd& f = loaded.functions;
    std::string& why = loaded.why;
    const bool all = find(library, "MHD_start_daemon", f.startDaemon, why) &&
                     find(library, "MHD_stop_daemon", f.stopDaemon, why) &&
                     find(library, "MHD_get_daemon_info", f.getDaemonInfo, why) &&
                     find(library, "MHD_get_connection_info", f.getConnectionInfo, why) &&
                     find(library, "MHD_get_connection_values", f.getConnectionValues, why) &&
                     find(library, "MHD_lookup_connection_value", f.lookupConnectionValue, why) &&
                     find(library, "MHD_create_response_from_buffer", f.createResponseFromBuffer, why) &&
                     find(library, "MHD_create_response_from_buffer_with_free_callback_cls",
                          f.createResponseFromBufferWithFreeCallbackCls, why) &&
                     find(library, "MHD_create_response_from_callback", f.createResponseFromCallback, why) &&
                     find(library, "MHD_add_response_header", f.addResponseHeader, why) &&
                     find(library, "MHD_queue_response", f.queueResponse, why) &&
                     find(library, "MHD_destroy_response", f.destroyResponse, why);
    if (!all)
        loaded.functions = {};
    return loaded;
}

} // namespace

const Microhttpd* microhttpd(std::string& why)
{
    static const Loaded loaded = load();
    why = loaded.why;
    return loaded.why.empty() ? &loaded.functions : nullptr;
}

} // namespace tintwell
