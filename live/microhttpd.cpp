#include "live/microhttpd.h"

#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <vector>
#include <set>
#include <string_view>
#include <sys/mman.h>

namespace tintwell {
namespace {

struct Loaded {
    Microhttpd functions{};
    std::string why; // empty when loaded
};

// The files mapped into this process now, with each mapping's range.
struct Mapping {
    unsigned long begin = 0;
    unsigned long end = 0;
    std::string file;
};

std::vector<Mapping> mappings()
{
    std::vector<Mapping> found;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        Mapping mapping;
        char dash = 0;
        std::istringstream fields(line);
        std::string permissions, offset, device, inode;
        fields >> std::hex >> mapping.begin >> dash >> mapping.end >> permissions >> offset >> device >> inode;
        std::getline(fields >> std::ws, mapping.file);
        if (dash == '-' && !mapping.file.empty() && mapping.file.front() == '/')
            found.push_back(std::move(mapping));
    }
    return found;
}

// Loading libmicrohttpd brings its TLS libraries (gnutls and what it links),
// which plain HTTP on 127.0.0.1 never runs: binding their symbols touches
// page after page, and the kernel maps 64 KiB around each, some 3 MiB that
// are never read again. The clean ones go back at once; what the server
// does use comes back on its first use. A kernel without the hint keeps them.
void giveBackPagesOfLibrariesLoadedSince(const std::set<std::string>& before)
{
#ifdef MADV_PAGEOUT
    for (const Mapping& mapping : mappings())
        if (!before.contains(mapping.file))
            ::madvise(reinterpret_cast<void*>(mapping.begin), mapping.end - mapping.begin, MADV_PAGEOUT);
#else
    (void)before;
#endif
}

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
    std::set<std::string> mappedBefore;
    for (const Mapping& mapping : mappings())
        mappedBefore.insert(mapping.file);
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
    giveBackPagesOfLibrariesLoadedSince(mappedBefore);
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
